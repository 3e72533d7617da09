"""Drawing set-up of revision A: header, symbol tables and block definitions.

Units are millimetres; the sheet is plotted at 1:50, which is why text
heights, arrow sizes and the linetype scale are multiplied by 50.
"""

import ezdxf
from ezdxf.enums import TextEntityAlignment

APP_ID = "KSTV_DEMO"
TEXT_STYLE = "ARCH_TEXT"
DIM_STYLE = "ARCH"
SHEET_SCALE = 50

# Sheet border (A3 landscape at 1:50); also the drawing extents and limits.
SHEET_MIN = (-3500.0, -3500.0)
SHEET_MAX = (17500.0, 11350.0)

# name: (colour, linetype, lineweight in 1/100 mm)
LAYERS = {
    "WALLS": (7, "Continuous", 50),
    "DOORS": (3, "Continuous", 25),
    "WINDOWS": (4, "Continuous", 25),
    "FURNITURE": (8, "Continuous", 18),
    "DIMENSIONS": (2, "Continuous", 13),
    "TEXT": (7, "Continuous", 18),
    "HATCH": (9, "Continuous", 9),
    "TITLE": (7, "Continuous", 35),
    "GRID": (1, "CENTER", 13),
    "EXISTING": (6, "DASHED", 18),
}
LOCKED_LAYERS = ("GRID",)

# name: (description, [total length, dash, gap, ...]) in sheet millimetres
LINETYPES = {
    "DASHED": ("Dashed __ __ __ __", [18.0, 12.0, -6.0]),
    "CENTER": ("Center ____ _ ____ _", [48.0, 30.0, -6.0, 6.0, -6.0]),
    "HIDDEN": ("Hidden _ _ _ _ _", [9.0, 6.0, -3.0]),
}

HEADER = {
    "$INSUNITS": 4,  # millimetres
    "$MEASUREMENT": 1,  # metric hatch patterns and linetypes
    "$LUNITS": 2,  # decimal
    "$LUPREC": 0,
    "$AUNITS": 0,  # degrees
    "$AUPREC": 0,
    "$LTSCALE": float(SHEET_SCALE),
    "$DIMSCALE": float(SHEET_SCALE),
    "$TEXTSIZE": 2.5 * SHEET_SCALE,
    "$ATTMODE": 1,
    "$PSLTSCALE": 1,
}


def new_document():
    doc = ezdxf.new("R2013", setup=False)
    for name, value in HEADER.items():
        doc.header[name] = value
    doc.appids.new(APP_ID)
    _add_linetypes(doc)
    _add_layers(doc)
    _add_styles(doc)
    _add_blocks(doc)
    doc.header["$TEXTSTYLE"] = TEXT_STYLE
    doc.header["$DIMSTYLE"] = DIM_STYLE
    msp = doc.modelspace()
    msp.dxf.extmin = SHEET_MIN + (0.0,)
    msp.dxf.extmax = SHEET_MAX + (0.0,)
    msp.dxf.limmin = SHEET_MIN
    msp.dxf.limmax = SHEET_MAX
    return doc


def _add_linetypes(doc):
    for name, (description, pattern) in LINETYPES.items():
        doc.linetypes.add(name, pattern, description=description)


def _add_layers(doc):
    for name, (colour, linetype, lineweight) in LAYERS.items():
        layer = doc.layers.add(
            name, color=colour, linetype=linetype, lineweight=lineweight
        )
        if name in LOCKED_LAYERS:
            layer.lock()


def _add_styles(doc):
    doc.styles.add(
        TEXT_STYLE, font="DejaVuSans.ttf", dxfattribs={"width": 0.8}
    )
    style = doc.dimstyles.new(
        DIM_STYLE,
        dxfattribs={
            "dimtxsty": TEXT_STYLE,
            "dimscale": float(SHEET_SCALE),
            "dimtxt": 2.5,
            "dimasz": 2.5,
            "dimexo": 1.5,
            "dimexe": 1.5,
            "dimgap": 1.0,
            "dimlunit": 2,
            "dimdec": 0,
            "dimtad": 1,
            "dimtih": 0,
            "dimtoh": 0,
            "dimclrd": 256,
            "dimclre": 256,
            "dimclrt": 256,
        },
    )
    style.set_arrows(blk="ARCHTICK")


def _text(layout, text, insert, height, align=TextEntityAlignment.LEFT):
    return layout.add_text(
        text,
        height=height,
        dxfattribs={"style": TEXT_STYLE},
    ).set_placement(insert, align=align)


def _attdef(
    layout, tag, insert, height, prompt, default="", invisible=False, align=None
):
    attdef = layout.add_attdef(
        tag,
        insert,
        default,
        height=height,
        dxfattribs={"style": TEXT_STYLE, "prompt": prompt},
    )
    if align is not None:
        attdef.set_placement(insert, align=align)
    if invisible:
        attdef.is_invisible = True
    return attdef


def _add_blocks(doc):
    _door_block(doc)
    _window_block(doc)
    _title_block(doc)
    _north_block(doc)


def _door_block(doc):
    # A 1000 mm door leaf drawn open at 90 degrees, hinge at the base point;
    # references scale it uniformly to the opening width.
    door = doc.blocks.new("DOOR", base_point=(0, 0))
    door.add_lwpolyline([(0, 0), (40, 0), (40, 1000), (0, 1000)], close=True)
    door.add_line((0, 0), (1000, 0), dxfattribs={"color": 8})
    centre = TextEntityAlignment.MIDDLE_CENTER
    _attdef(door, "TAG", (300, 500), 100, "Door number", align=centre)
    _attdef(
        door, "FIRE_RATING", (300, 330), 80, "Fire rating", "-", True, centre
    )


# tag: (centre in the block, text height, prompt, default, invisible)
WINDOW_ATTRIBS = {
    "TAG": ((500, -250), 100, "Window number", "", False),
    "TYPE": ((500, -420), 80, "Window type", "CASEMENT", True),
}


def _window_block(doc):
    # A 1000 mm window through a 300 mm wall, outside face on the x axis;
    # references stretch it along x only, so attributes are placed by hand.
    window = doc.blocks.new("WINDOW", base_point=(0, 0))
    window.add_lwpolyline([(0, 0), (1000, 0), (1000, 300), (0, 300)], close=True)
    window.add_line((0, 140), (1000, 140))
    window.add_line((0, 160), (1000, 160))
    for tag, (anchor, height, prompt, default, invisible) in WINDOW_ATTRIBS.items():
        _attdef(
            window,
            tag,
            anchor,
            height,
            prompt,
            default,
            invisible,
            TextEntityAlignment.MIDDLE_CENTER,
        )


TITLE_W, TITLE_H = 4000.0, 3000.0
# tag: (insert in the block, text height, prompt)
TITLE_FIELDS = {
    "TITLE": ((150, 2300), 250, "Drawing title"),
    "PROJECT": ((150, 1850), 150, "Project"),
    "DRAWN_BY": ((150, 1150), 110, "Drawn by"),
    "CHECKED_BY": ((2150, 1150), 110, "Checked by"),
    "DATE": ((150, 550), 110, "Date"),
    "SCALE": ((2150, 550), 110, "Scale"),
    "SHEET": ((150, 100), 150, "Sheet number"),
    "REV": ((2150, 100), 150, "Revision"),
}
TITLE_LABELS = {
    "DRAWN": (150, 1450),
    "CHECKED": (2150, 1450),
    "DATE": (150, 850),
    "SCALE": (2150, 850),
    "SHEET": (150, 400),
    "REV": (2150, 400),
}


def _title_block(doc):
    block = doc.blocks.new("TITLEBLOCK", base_point=(0, 0))
    block.add_lwpolyline(
        [(0, 0), (TITLE_W, 0), (TITLE_W, TITLE_H), (0, TITLE_H)],
        close=True,
        dxfattribs={"const_width": 15},
    )
    for y in (600, 1200, 1800):
        block.add_line((0, y), (TITLE_W, y))
    block.add_line((2000, 0), (2000, 1800))
    for label, insert in TITLE_LABELS.items():
        _text(block, label, insert, 70)
    for tag, (insert, height, prompt) in TITLE_FIELDS.items():
        _attdef(block, tag, insert, height, prompt)


def _north_block(doc):
    block = doc.blocks.new("NORTH", base_point=(0, 0))
    block.add_circle((0, 0), 500)
    block.add_lwpolyline([(0, 450), (-180, -300), (0, -150), (180, -300)], close=True)
    _text(block, "N", (0, 600), 200, TextEntityAlignment.BOTTOM_CENTER)
