"""Revision B: edits made to the reloaded revision A, each one booked in a ledger.

The story: a walk-in wardrobe goes into bedroom 2, some furniture moves or
goes, the client's comments are written into the notes, and the office
standards changed in between (hatch layer name, window colour, dimension
arrows, text width, sheet variables).
"""

from .ledger import ADDED, CHANGED, ERASED, UNCHANGED, Ledger
from .plan import Plan, add_door
from .tables import APP_ID, DIM_STYLE, TEXT_STYLE

# Well inside the comparison precision of 1e-5, and well outside it.
NUDGE = 1e-7
MOVE = 0.5

HEADER_CHANGES = {"$LTSCALE": 40.0, "$DIMSCALE": 100.0, "$LUPREC": 1}


def revise(doc, marks):
    ledger = Ledger()
    msp = doc.modelspace()

    def get(key):
        return doc.entitydb[marks[key]]

    _moves(get, ledger)
    _erasures(msp, get, ledger)
    _wardrobe(doc, get, ledger)
    _properties(get, ledger)
    _texts(get, ledger)
    _symbol_tables(doc, msp, ledger)
    return ledger


def _moves(get, ledger):
    nudged = [get("wall_line_nudged"), get("dining_chair"), get("window_W01")]
    for entity in nudged:
        entity.translate(NUDGE, NUDGE, 0)
    ledger.entity(
        "moved by 1e-7 (line, polyline, block reference with attributes)",
        nudged,
        UNCHANGED,
    )
    moved = [get("dining_table"), get("counter_polyline"), get("rug_spline")]
    for entity in moved:
        entity.translate(MOVE, MOVE, 0)
    ledger.entity(
        "moved by 0.5 (circle, 2D polyline with vertices, spline)", moved, CHANGED
    )


def _erasures(msp, get, ledger):
    erased = [
        get(key)
        for key in (
            "plant_pot",
            "plant_leaves",
            "tv_unit",
            "armchair",
            "bedroom_2_desk",
            "bedroom_2_chair",
        )
    ]
    ledger.entity(
        "erased: living-room plant (2 circles), TV unit, armchair, "
        "bedroom 2 desk and chair",
        erased,
        ERASED,
    )
    for entity in erased:
        msp.delete_entity(entity)


def _wardrobe(doc, get, ledger):
    plan = Plan(doc)
    added = []
    # Partition along x = 10500 with a door, then the wall closing it at y = 2050.
    added += plan.wall("y", 10500, 300, 2100, [(900, 1700)])
    added += plan.wall("x", 2050, 10550, 11700)
    door, swing = add_door(plan, "D07", (10450, 900), 90, 800, "-")
    added += [door, swing]
    label = plan.text("WARDROBE", (11125, 1200), 125, rotation=90.0)
    added.append(label)
    dimension = doc.modelspace().add_linear_dim(
        base=(0, 1750),
        p1=(10550, 1750),
        p2=(11700, 1750),
        dimstyle=DIM_STYLE,
        dxfattribs={"layer": "DIMENSIONS"},
    )
    dimension.render()
    added.append(dimension.dimension)
    ledger.entity(
        "added: walk-in wardrobe in bedroom 2 (8 wall lines, door D07 with "
        "attributes and swing arc, label, dimension)",
        added,
        ADDED,
    )
    block = dimension.dimension.dxf.geometry
    ledger.table(
        "anonymous block of the new dimension", "BLOCK", {block: ADDED}
    )
    ledger.table(
        "block record of the new dimension", "BLOCK_RECORD", {block: ADDED}
    )


def _properties(get, ledger):
    bed = get("bedroom_1_bed")
    bed.dxf.color = 30
    ledger.entity("colour BYLAYER -> 30 (bedroom 1 bed)", [bed], CHANGED)

    fridge = get("fridge")
    fridge.dxf.layer = "EXISTING"
    ledger.entity("layer FURNITURE -> EXISTING (fridge kept)", [fridge], CHANGED)

    wardrobe = get("wardrobe")
    wardrobe.dxf.linetype = "HIDDEN"
    ledger.entity(
        "linetype BYLAYER -> HIDDEN (bedroom 1 wardrobe)", [wardrobe], CHANGED
    )


def _texts(get, ledger):
    title = get("title_block")
    title.get_attrib("REV").dxf.text = "B"
    title.get_attrib("DATE").dxf.text = "2024-04-18"
    ledger.entity(
        "attribute text changed: title block REV A -> B, DATE", [title], CHANGED
    )

    living = get("notes_living_dining")
    living.text = living.text.replace(
        "oak parquet", "engineered oak, herringbone"
    )
    bedroom_notes = get("notes_bedroom_2")
    bedroom_notes.text = bedroom_notes.text.replace("14.6 m2", "12.5 m2")
    ledger.entity(
        "MTEXT changed: living-room floor finish, bedroom 2 area",
        [living, bedroom_notes],
        CHANGED,
    )

    bedroom = get("room_bedroom_2")
    bedroom.set_xdata(
        APP_ID, [(1000, "ROOM"), (1000, "R06"), (1040, 12.5), (1070, 6)]
    )
    ledger.entity(
        "extended data changed: bedroom 2 area 14.6 -> 12.5 (KSTV_DEMO 1040)",
        [bedroom],
        CHANGED,
    )

    bath = get("room_bath")
    bath.dxf.text = "BATH"
    ledger.entity("text changed in letter case only: Bath -> BATH", [bath], UNCHANGED)


def _symbol_tables(doc, msp, ledger):
    on_hatch = [e for e in msp if e.dxf.layer.upper() == "HATCH"]
    doc.layers.get("HATCH").rename("HATCHING")
    ledger.entity(
        "on the renamed layer HATCH -> HATCHING (all hatches)", on_hatch, CHANGED
    )
    ledger.table(
        "layer renamed HATCH -> HATCHING",
        "LAYER",
        {"HATCH": ERASED, "HATCHING": ADDED},
    )

    doc.layers.get("WINDOWS").color = 5
    ledger.table(
        "layer WINDOWS recoloured 4 -> 5 (its entities stay unchanged)",
        "LAYER",
        {"WINDOWS": CHANGED},
    )

    doc.blocks.get("WINDOW").add_line((0, -50), (1000, -50))
    ledger.table(
        "block WINDOW gets a window-board line (references stay unchanged)",
        "BLOCK",
        {"WINDOW": CHANGED},
    )

    doc.dimstyles.get(DIM_STYLE).dxf.dimasz = 3.0
    ledger.table(
        "dimension style ARCH arrow size 2.5 -> 3.0 (dimensions stay unchanged)",
        "DIMSTYLE",
        {DIM_STYLE: CHANGED},
    )

    doc.styles.get(TEXT_STYLE).dxf.width = 0.9
    ledger.table(
        "text style ARCH_TEXT width factor 0.8 -> 0.9", "STYLE", {TEXT_STYLE: CHANGED}
    )

    doc.linetypes.get("DASHED").setup_pattern([20.0, 14.0, -6.0])
    ledger.table(
        "linetype DASHED pattern 12/-6 -> 14/-6", "LTYPE", {"DASHED": CHANGED}
    )

    old = {name: doc.header[name] for name in HEADER_CHANGES}
    for name, value in HEADER_CHANGES.items():
        doc.header[name] = value
    ledger.table(
        "header variables "
        + ", ".join(f"{n} {old[n]:g} -> {v:g}" for n, v in HEADER_CHANGES.items()),
        "HEADER",
        {name: CHANGED for name in HEADER_CHANGES},
    )
    # Every revision that adds entities moves the next free handle on.
    ledger.table(
        "next free handle (entities were added)", "HEADER", {"$HANDSEED": CHANGED}
    )

