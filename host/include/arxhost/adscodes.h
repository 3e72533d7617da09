// Result and type codes of the host's LISP-side calls (result buffers, status values).
#pragma once

// Value types of a result buffer.
enum : short {
    RTNONE = 5000,     // no result
    RTREAL = 5001,     // real number
    RTPOINT = 5002,    // 2D point (x, y)
    RTSHORT = 5003,    // 16-bit integer
    RTANG = 5004,      // angle
    RTSTR = 5005,      // text
    RTENAME = 5006,    // entity name
    RTPICKS = 5007,    // selection set
    RTORINT = 5008,    // orientation
    RT3DPOINT = 5009,  // 3D point
    RTLONG = 5010,     // 32-bit integer
    RTVOID = 5014,     // blank symbol
    RTLB = 5016,       // list begin
    RTLE = 5017,       // list end
    RTDOTE = 5018,     // dotted pair
    RTNIL = 5019,      // nil
    RTDXF0 = 5020,     // group code 0 for a DXF list
    RTT = 5021,        // T atom
    RTRESBUF = 5023,   // nested result buffer
    RTMODELESS = 5027, // modeless dialog interrupt
};

// Status values of LISP-side calls.
enum : int {
    RTNORM = 5100,   // success
    RTERROR = -5001, // a call failed
    RTCAN = -5002,   // cancelled by the user
    RTREJ = -5003,   // request rejected
    RTFAIL = -5004,  // link to LISP failed
    RTKWORD = -5005, // keyword answered
    RTINPUTTRUNCATED = -5008,
};
