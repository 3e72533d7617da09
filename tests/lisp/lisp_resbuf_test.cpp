// Result buffers: building and kinds, and the conversions LISP values make on
// their way to plug-in functions and entity services and back.
#include <gtest/gtest.h>

#include <cstring>

#include "lisp_test_support.h"

namespace {

using arxhost::ExternalReply;
using arxhost::HostStatus;
using arxhost::LispEnvironment;
using arxhost::LispFunctionRegistry;
using arxhost::RbPtr;
using arxhost::StringLispHost;

// Collects restype along the rbnext links; a null chain gives an empty vector.
std::vector<int> typesOf(const resbuf* rb) {
    std::vector<int> out;
    for (; rb; rb = rb->rbnext) out.push_back(rb->restype);
    return out;
}

// Boundaries around the group-code ranges are checked on both sides (9 is Text but 10 is Point, 20
// is Real, 1071 is Long but 1072 has no kind), along with several RT type codes.
TEST(Resbuf, KindsFollowTheGroupCodeRanges) {
    struct Row {
        int code;
        RbKind kind;
    };
    const Row rows[] = {
        {0, RbKind::Text},      {9, RbKind::Text},          {10, RbKind::Point},
        {39, RbKind::Real},     {40, RbKind::Real},         {62, RbKind::Short},
        {20, RbKind::Real},     {320, RbKind::Handle},      {1006, RbKind::Text},
        {90, RbKind::Long},     {100, RbKind::Text},        {160, RbKind::Int64},
        {210, RbKind::Point},   {290, RbKind::Short},       {310, RbKind::Binary},
        {330, RbKind::Name},    {390, RbKind::Handle},      {420, RbKind::Long},
        {480, RbKind::Name},    {999, RbKind::Text},        {1004, RbKind::Binary},
        {1010, RbKind::Point},  {1040, RbKind::Real},       {1070, RbKind::Short},
        {1071, RbKind::Long},   {80, RbKind::None},         {1072, RbKind::None},
        {-1, RbKind::Name},     {-3, RbKind::None},         {RTSTR, RbKind::Text},
        {RTLONG, RbKind::Long}, {RT3DPOINT, RbKind::Point}, {RTENAME, RbKind::Name},
        {RTLB, RbKind::None},
    };
    for (const Row& r : rows) EXPECT_EQ(acutRbKind(r.code), r.kind) << "code " << r.code;
}

// acutBuildList takes type/value pairs ended by 0; RTLB and RTLE take no value, and DXF codes take
// the value their kind needs (8 a string, 10 a point, 62 a short, 310 a binary chunk).
TEST(Resbuf, BuildListTakesEachValueByItsKind) {
    const double pt2[2] = {1.0, 2.0};  // a 2D point needs only two coordinates
    const double pt3[3] = {4.0, 5.0, 6.0};
    // An entity name is two 64-bit words.
    const std::int64_t name[2] = {0x2a, 0};
    char bytes[] = {1, 2};
    ads_binary chunk{2, bytes};
    RbPtr rb(acutBuildList(RTSTR, "a", RTSHORT, 7, RTLONG, 70000, RTREAL, 1.5, RTPOINT, pt2,
                           RT3DPOINT, pt3, RTENAME, name, RTLB, RTLE, 8, "LAYER", 10, pt3, 62, 3,
                           310, &chunk, 0));
    ASSERT_TRUE(rb);
    EXPECT_EQ(typesOf(rb.get()),
              (std::vector<int>{RTSTR, RTSHORT, RTLONG, RTREAL, RTPOINT, RT3DPOINT, RTENAME, RTLB,
                                RTLE, 8, 10, 62, 310}));
    const resbuf* p = rb.get();
    EXPECT_STREQ(p->resval.rstring, "a");
    EXPECT_EQ((p = p->rbnext)->resval.rint, 7);
    EXPECT_EQ((p = p->rbnext)->resval.rlong, 70000);
    EXPECT_EQ((p = p->rbnext)->resval.rreal, 1.5);
    p = p->rbnext;
    EXPECT_EQ(p->resval.rpoint[1], 2.0);
    // An RTPOINT reads only x and y, and its z is stored as 0.
    EXPECT_EQ(p->resval.rpoint[2], 0.0);
    EXPECT_EQ((p = p->rbnext)->resval.rpoint[2], 6.0);
    EXPECT_EQ((p = p->rbnext)->resval.rlname[0], 0x2a);
    // Skips the RTENAME, RTLB and RTLE entries to reach group 8.
    p = p->rbnext->rbnext->rbnext;
    EXPECT_STREQ(p->resval.rstring, "LAYER");
    // Skips groups 10 and 62 to reach the binary group 310.
    p = p->rbnext->rbnext->rbnext;
    ASSERT_EQ(p->resval.rbinary.clen, 2);
    EXPECT_EQ(p->resval.rbinary.buf[1], 2);
    // The chain holds its own copy of the bytes, not a pointer to the caller's array.
    EXPECT_NE(p->resval.rbinary.buf, bytes);

    // The copy is deep: its strings are separate allocations with the same text.
    RbPtr copy = arxhost::rbCopyChain(rb.get());
    EXPECT_EQ(typesOf(copy.get()), typesOf(rb.get()));
    EXPECT_NE(copy->resval.rstring, rb->resval.rstring);
    EXPECT_STREQ(copy->resval.rstring, "a");

    // One unknown type code makes the whole build fail with nullptr.
    EXPECT_EQ(acutBuildList(RTSTR, "a", 4999, 0), nullptr);  // unknown type
}

// A plug-in function that hands back what it was given.
class Echo : public ::testing::Test {
  protected:
    // echo saves a copy of its arguments in received and returns another copy as its RTNORM
    // result, so tests can inspect the arguments and the round-trip value.
    Echo() {
        registry.define("echo", [this](const resbuf* args) {
            received = arxhost::rbCopyChain(args);
            return ExternalReply{RTNORM, arxhost::rbCopyChain(args), {}};
        });
    }
    LispFunctionRegistry registry;
    StringLispHost host;
    // Members are constructed in declaration order, so registry and host already exist when env is
    // built with references to them.
    LispEnvironment env{host, &registry};
    RbPtr received;
};

// 1 fits a short, while 100000 becomes RTLONG. Lists are framed by RTLB and RTLE, and (2 . 3)
// appears as RTLB 2 RTDOTE 3 RTLE. T and nil become RTT and RTNIL, and the symbol becomes an
// RTSTR.
TEST_F(Echo, ArgumentsUseListMarkersDottedPairsAndAtomTypes) {
    env.evaluate("(echo 1 100000 2.5 \"s\" '(1 (2 . 3)) T nil 'sym)");
    EXPECT_EQ(typesOf(received.get()),
              (std::vector<int>{RTSHORT, RTLONG, RTREAL, RTSTR, RTLB, RTSHORT, RTLB, RTSHORT,
                                RTDOTE, RTSHORT, RTLE, RTLE, RTT, RTNIL, RTSTR}));
    // The fourth buffer is the string argument.
    EXPECT_STREQ(received->rbnext->rbnext->rbnext->resval.rstring, "s");
}

// Everything except the symbol returns unchanged, including negative longs, escapes and nested
// dotted pairs.
TEST_F(Echo, ValuesComeBackAsTheyWent) {
    // Several values come back as one list; symbols come back as their names.
    EXPECT_EQ(
        env.evaluate("(echo 1 -70000 2.5 \"s\\n\" '(1 (2 . 3) (nil) \"x\") T nil 'sym)").value,
        "(1 -70000 2.5 \"s\\n\" (1 (2 . 3) (nil) \"x\") T nil \"SYM\")");
    EXPECT_EQ(env.evaluate("(echo '((1 2 . 3) . 4.0))").value, "((1 2 . 3) . 4.0)");
    // With no arguments, the reply chain is empty and reads back as nil.
    EXPECT_EQ(env.evaluate("(echo)").value, "nil");
    // A function has no result-buffer form.
    EXPECT_EQ(env.evaluate("(echo car)").error.rfind("bad argument type: #<SUBR @", 0), 0u);
}

// putSymbol reads a chain into a LISP value: RTPOINT becomes a two-real list, RT3DPOINT a
// three-real list, RTLB 1 RTDOTE 2.5 RTLE the pair (1 . 2.5), and the entity name prints in hex.
TEST(ResbufToLisp, ChainsFromTheHostReadAsLispValues) {
    StringLispHost host;
    LispEnvironment env(host);
    const double pt[3] = {1, 2, 3};
    const std::int64_t name[2] = {0x7ff6a0, 0};
    RbPtr chain(acutBuildList(RTLB, RTSTR, "a", RTPOINT, pt, RT3DPOINT, pt, RTLB, RTSHORT, 1,
                              RTDOTE, RTREAL, 2.5, RTLE, RTT, RTNIL, RTENAME, name, RTLE, 0));
    ASSERT_EQ(env.putSymbol("v", chain.get()), RTNORM);
    EXPECT_EQ(env.evaluate("v").value,
              "(\"a\" (1.0 2.0) (1.0 2.0 3.0) (1 . 2.5) T nil <Entity name: 7ff6a0>)");

    // Back to a chain: points are lists now, everything else as it came.
    RbPtr back;
    // getSymbol converts the value back; since points are now plain lists, each comes back as
    // RTLB, reals, RTLE instead of a point type.
    ASSERT_EQ(env.getSymbol("v", back), RTNORM);
    EXPECT_EQ(typesOf(back.get()),
              (std::vector<int>{RTLB,   RTSTR,  RTLB,   RTREAL, RTREAL,  RTLE,    RTLB,
                                RTREAL, RTREAL, RTREAL, RTLE,   RTLB,    RTSHORT, RTDOTE,
                                RTREAL, RTLE,   RTT,    RTNIL,  RTENAME, RTLE}));

    // Chains that do not describe a value are rejected: an RTLB never closed, an RTDOTE with
    // nothing before it, and an RTLE with no open list.
    RbPtr unclosed(acutBuildList(RTLB, RTSHORT, 1, 0));
    EXPECT_EQ(env.putSymbol("w", unclosed.get()), RTERROR);
    RbPtr badDot(acutBuildList(RTLB, RTDOTE, RTSHORT, 1, RTLE, 0));
    EXPECT_EQ(env.putSymbol("w", badDot.get()), RTERROR);
    RbPtr strayEnd(acutBuildList(RTSHORT, 1, RTLE, 0));
    EXPECT_EQ(env.putSymbol("w", strayEnd.get()), RTERROR);
    EXPECT_EQ(host.output, "");  // failed conversions answer, they do not print
}

// toResbuf reads text without evaluating it, and fromResbuf prints a chain; several top-level
// values come back as one list, so the first text gains outer parentheses.
TEST(ResbufConversions, TextToChainAndBackGivesTheSameValues) {
    StringLispHost host;
    LispEnvironment env(host);
    const char* texts[] = {
        "1 -70000 2.5 \"s\\t\" (1 (2 . 3) (nil)) T nil",
        "((1 2 . 3) . 4.0)",
        "\"alone\"",
        "(((((deep)))))",
    };
    const char* printed[] = {
        "(1 -70000 2.5 \"s\\t\" (1 (2 . 3) (nil)) T nil)", "((1 2 . 3) . 4.0)", "\"alone\"",
        "(((((\"DEEP\")))))",  // symbols travel as their names
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        RbPtr chain;
        ASSERT_EQ(env.toResbuf(texts[i], chain), RTNORM) << texts[i];
        std::string back;
        ASSERT_EQ(env.fromResbuf(chain.get(), back), RTNORM) << texts[i];
        EXPECT_EQ(back, printed[i]);
    }
    RbPtr chain;
    // Unclosed text cannot be read, so no chain is produced.
    EXPECT_EQ(env.toResbuf("(1 2", chain), RTERROR);
    EXPECT_EQ(env.toResbuf("car", chain), RTNORM);  // read, not evaluated: a symbol
    EXPECT_EQ(host.output, "");
}

// A drawing with one line, for the entity functions.
class EntityHost : public StringLispHost {
  public:
    HostStatus entLast(ads_name e) override {
        e[0] = 0x2a;
        return HostStatus::Ok;
    }
    // The application-name filter argument is ignored. The -3 group starts extended data, and each
    // 1001 group starts the data for one application.
    HostStatus entGet(const ads_name e, const resbuf*, RbPtr& groups) override {
        if (e[0] != 0x2a) return HostStatus::Failed;
        const double start[3] = {1, 2, 0};
        const std::int64_t self[2] = {0x2a, 0};
        char bytes[] = {1, static_cast<char>(0xAB)};
        ads_binary chunk{2, bytes};
        groups.reset(acutBuildList(-1, self, RTDXF0, "LINE", 5, "1F", 8, "Walls", 10, start, 62, 3,
                                   40, 0.5, 310, &chunk, -3, 1001, "KSTV", 1000, "tag", 1070, 7,
                                   1001, "OTHER", 1040, 2.0, 0));
        return HostStatus::Ok;
    }
    HostStatus entMod(const resbuf* groups) override {
        modified = arxhost::rbCopyChain(groups);
        return HostStatus::Ok;
    }
    HostStatus entDel(const ads_name e) override {
        return e[0] == 0x2a ? HostStatus::Ok : HostStatus::Failed;
    }
    HostStatus tblSearch(std::string_view table, std::string_view name, bool,
                         RbPtr& groups) override {
        if (table != "LAYER" || name != "Walls") return HostStatus::Failed;
        groups.reset(acutBuildList(RTDXF0, "LAYER", 2, "Walls", 70, 0, 62, 5, 0));
        return HostStatus::Ok;
    }
    RbPtr modified;
};

// entget turns the chain into an association list: group 10 becomes a point list rather than a
// dotted pair, the binary group becomes hex text ("01AB" from bytes 1 and 0xAB), and the extended
// data is grouped under -3 by application name. A failed tblsearch gives nil, and entdel returns
// the entity name.
TEST(EntityLists, EntgetGivesAnAssociationListWithPointsAndExtendedData) {
    EntityHost host;
    LispEnvironment env(host);
    EXPECT_EQ(
        env.evaluate("(entget (entlast))").value,
        "((-1 . <Entity name: 2a>) (0 . \"LINE\") (5 . \"1F\") (8 . \"Walls\") (10 1.0 2.0 0.0) "
        "(62 . 3) (40 . 0.5) (310 . \"01AB\") "
        "(-3 (\"KSTV\" (1000 . \"tag\") (1070 . 7)) (\"OTHER\" (1040 . 2.0))))");
    EXPECT_EQ(env.evaluate("(cdr (assoc 2 (tblsearch \"LAYER\" \"Walls\")))").value, "\"Walls\"");
    EXPECT_EQ(env.evaluate("(tblsearch \"LAYER\" \"None\")").value, "nil");
    EXPECT_EQ(env.evaluate("(entdel (entlast))").value, "<Entity name: 2a>");
}

// entmod converts the list back to groups typed by their codes: 8 a string, 10 a point, 62 a
// short, and 310 decoded from hex back into bytes; the extended-data lists become -3 followed by
// 1001-led runs.
TEST(EntityLists, EntmodSendsTheGroupsBackWithTheirOwnTypes) {
    EntityHost host;
    LispEnvironment env(host);
    env.evaluate("(setq e (entget (entlast)))");
    EXPECT_EQ(env.evaluate("(entmod (subst '(8 . \"Doors\") (assoc 8 e) e))").status, RTNORM);
    ASSERT_TRUE(host.modified);
    EXPECT_EQ(typesOf(host.modified.get()),
              (std::vector<int>{-1, 0, 5, 8, 10, 62, 40, 310, -3, 1001, 1000, 1070, 1001, 1040}));
    const resbuf* rb = host.modified.get();
    EXPECT_EQ(rb->resval.rlname[0], 0x2a);
    // Skips groups -1, 0 and 5 to reach the replaced layer group.
    rb = rb->rbnext->rbnext->rbnext;
    EXPECT_STREQ(rb->resval.rstring, "Doors");
    EXPECT_EQ(rb->rbnext->resval.rpoint[1], 2.0);
    EXPECT_EQ(rb->rbnext->rbnext->resval.rint, 3);
    const resbuf* binary = rb->rbnext->rbnext->rbnext->rbnext;
    ASSERT_EQ(binary->resval.rbinary.clen, 2);
    EXPECT_EQ(static_cast<unsigned char>(binary->resval.rbinary.buf[1]), 0xAB);

    // A group whose value does not fit its code's kind is rejected (a string for point 10, non-hex
    // text for 310), and a lone dotted pair is rejected as a bad list rather than a list of
    // groups.
    EXPECT_EQ(env.evaluate("(entmod '((10 . \"x\")))").error, "bad DXF group: (10 . \"x\")");
    EXPECT_EQ(env.evaluate("(entmod '((310 . \"0G\")))").error, "bad DXF group: (310 . \"0G\")");
    EXPECT_EQ(env.evaluate("(entmod '(8 . \"x\"))").error, "bad list: (8 . \"x\")");
}

}  // namespace
