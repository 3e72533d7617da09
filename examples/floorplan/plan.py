"""Model space of revision A: a single-storey house with six rooms.

Every entity the next revision touches is remembered under a short key in
`Plan.marks`, so the revision can find it again by handle after reloading.
"""

import math

from ezdxf.enums import TextEntityAlignment

from .tables import (
    APP_ID,
    DIM_STYLE,
    SHEET_MAX,
    SHEET_MIN,
    SHEET_SCALE,
    TEXT_STYLE,
    WINDOW_ATTRIBS,
)

WALL = 300.0  # outside wall thickness
PARTITION = 100.0

# Inside face of the 45 degree bay wall, x + y = BAY_INNER.
BAY_INNER = round(19500.0 - WALL * math.sqrt(2.0), 3)

# name, description lines (None: no room for them), area in m2, label position
ROOMS = [
    (
        "LIVING / DINING",
        ["Floor: oak parquet", "Walls: painted plaster", "Ceiling height 2600"],
        31.7,
        (2700, 5600),
    ),
    (
        "KITCHEN",
        ["Floor: porcelain tiles", "Walls: tiled to 1500", "Extract to outside"],
        13.9,
        (9500, 6400),
    ),
    (
        "BEDROOM 1",
        ["Floor: carpet", "Walls: painted plaster", "Built-in wardrobe"],
        15.2,
        (2100, 2250),
    ),
    (
        "HALL",
        ["Floor: porcelain tiles", "Coat hooks at 1800"],
        12.4,
        (5000, 3300),
    ),
    ("Bath", None, 4.2, (6800, 1300)),
    (
        "BEDROOM 2",
        ["Floor: carpet", "Walls: painted plaster"],
        14.6,
        (9400, 2150),
    ),
]


class Plan:
    def __init__(self, doc):
        self.doc = doc
        self.msp = doc.modelspace()
        self.marks = {}

    def mark(self, key, entity):
        self.marks[key] = entity.dxf.handle
        return entity

    def line(self, start, end, layer, **attribs):
        return self.msp.add_line(start, end, dxfattribs={"layer": layer, **attribs})

    def rect(self, x0, y0, x1, y1, layer, **attribs):
        return self.msp.add_lwpolyline(
            [(x0, y0), (x1, y0), (x1, y1), (x0, y1)],
            close=True,
            dxfattribs={"layer": layer, **attribs},
        )

    def polygon(self, points, layer):
        return self.msp.add_lwpolyline(points, close=True, dxfattribs={"layer": layer})

    def circle(self, centre, radius, layer):
        return self.msp.add_circle(centre, radius, dxfattribs={"layer": layer})

    def text(self, text, insert, height, layer="TEXT", align=None, rotation=0.0):
        entity = self.msp.add_text(
            text,
            height=height,
            rotation=rotation,
            dxfattribs={"layer": layer, "style": TEXT_STYLE},
        )
        return entity.set_placement(
            insert, align=align or TextEntityAlignment.MIDDLE_CENTER
        )

    def mtext(self, lines, insert, height, width, layer="TEXT"):
        return self.msp.add_mtext(
            "\\P".join(lines),
            dxfattribs={
                "layer": layer,
                "style": TEXT_STYLE,
                "insert": insert,
                "char_height": height,
                "width": width,
                "attachment_point": 1,
            },
        )

    def wall(self, axis, at, start, end, openings=(), layer="WALLS"):
        """A partition as its two faces, closed by end caps at each opening.

        axis "x" runs along x at y = at; axis "y" runs along y at x = at.
        Returns the created lines in drawing order.
        """
        half = PARTITION / 2.0
        cuts = [start]
        for a, b in openings:
            cuts += [a, b]
        cuts.append(end)
        lines = []

        def point(u, v):
            return (u, v) if axis == "x" else (v, u)

        for i in range(0, len(cuts), 2):
            a, b = cuts[i], cuts[i + 1]
            for side in (at - half, at + half):
                lines.append(self.line(point(a, side), point(b, side), layer))
        for a, b in openings:
            for cap in (a, b):
                lines.append(
                    self.line(point(cap, at - half), point(cap, at + half), layer)
                )
        return lines


def build(doc):
    plan = Plan(doc)
    _walls(plan)
    _grid(plan)
    _doors(plan)
    _windows(plan)
    _living(plan)
    _kitchen(plan)
    _bedroom_1(plan)
    _bedroom_2(plan)
    _bath(plan)
    _hall(plan)
    _existing(plan)
    _hatches(plan)
    _dimensions(plan)
    _rooms(plan)
    _annotation(plan)
    return plan


def _walls(plan):
    plan.polygon(
        [(0, 0), (12000, 0), (12000, 7500), (10500, 9000), (0, 9000)], "WALLS"
    )
    plan.polygon(
        [
            (WALL, WALL),
            (12000 - WALL, WALL),
            (12000 - WALL, BAY_INNER - (12000 - WALL)),
            (BAY_INNER - (9000 - WALL), 9000 - WALL),
            (WALL, 9000 - WALL),
        ],
        "WALLS",
    )
    plan.wall("x", 4500, 300, 7950, [(4500, 5400)])
    plan.wall("x", 4500, 8050, 11700)
    bedroom_2_door = (3300, 4100)
    plan.wall("y", 8000, 300, 8700, [bedroom_2_door, (6000, 6900)])
    hall_wall = plan.wall("y", 4000, 300, 4450, [(2800, 3700)])
    plan.mark("wall_line_nudged", hall_wall[0])
    plan.wall("y", 6000, 300, 2600)
    plan.wall("x", 2550, 6050, 7950, [(6500, 7300)])


GRID_X = {"A": 150, "B": 4000, "C": 8000, "D": 11850}
GRID_Y = {"1": 150, "2": 4500, "3": 8850}


def _grid(plan):
    bubble = 400.0
    for label, x in GRID_X.items():
        plan.line((x, -2000), (x, 9900), "GRID")
        plan.circle((x, -2000 - bubble), bubble, "GRID")
        plan.text(label, (x, -2000 - bubble), 250, "GRID")
    for label, y in GRID_Y.items():
        plan.line((-2000, y), (12900, y), "GRID")
        plan.circle((-2000 - bubble, y), bubble, "GRID")
        plan.text(label, (-2000 - bubble, y), 250, "GRID")


# tag, hinge, rotation, width, fire rating; see the DOOR block for the frame
DOORS = [
    ("D01", (4600, 300), 0, 900, "-"),
    ("D02", (4500, 4550), 0, 900, "-"),
    ("D03", (7950, 6000), 90, 900, "-"),
    ("D04", (3950, 2800), 90, 900, "-"),
    ("D05", (8050, 4100), 270, 800, "-"),
    ("D06", (7300, 2500), 180, 800, "-"),
]


def readable(angle):
    """The text angle that reads from the bottom or the right of the sheet."""
    angle %= 360.0
    return angle - 180.0 if 90.0 < angle <= 270.0 else angle


def add_door(plan, tag, hinge, rotation, width, rating):
    """A door reference with its swing arc; used again by the next revision."""
    scale = width / 1000.0
    door = plan.msp.add_blockref(
        "DOOR",
        hinge,
        dxfattribs={
            "layer": "DOORS",
            "rotation": rotation,
            "xscale": scale,
            "yscale": scale,
        },
    )
    door.add_auto_attribs({"TAG": tag, "FIRE_RATING": rating})
    for attrib in door.attribs:
        # Centred attributes, so turning them half a turn keeps them in place.
        attrib.dxf.rotation = readable(attrib.dxf.rotation)
    door.set_xdata(
        APP_ID, [(1000, "DOOR"), (1000, tag), (1040, width), (1070, 0)]
    )
    swing = plan.msp.add_arc(
        hinge, width, rotation, rotation + 90, dxfattribs={"layer": "DOORS"}
    )
    return door, swing


def _doors(plan):
    for tag, hinge, rotation, width, rating in DOORS:
        door, _ = add_door(plan, tag, hinge, rotation, width, rating)
        plan.mark(f"door_{tag}", door)


def _bay_window_insert():
    # Centre a 1200 window on the 2121 mm long outside face of the bay.
    length = 1500 * math.sqrt(2.0)
    offset = (length - 1200) / 2.0 / math.sqrt(2.0)
    return (round(12000 - offset, 3), round(7500 + offset, 3))


# tag, insert, rotation, width, type
WINDOWS = [
    ("W01", (1200, 0), 0, 1500, "CASEMENT"),
    ("W02", (6600, 0), 0, 800, "OBSCURED"),
    ("W03", (9000, 0), 0, 1800, "CASEMENT"),
    ("W04", (1200, 8700), 0, 2000, "CASEMENT"),
    ("W05", (4500, 8700), 0, 2000, "FIXED"),
    ("W06", (300, 6000), 90, 1500, "CASEMENT"),
    ("W07", (12000, 1500), 90, 1500, "CASEMENT"),
    ("W08", (12000, 5000), 90, 1500, "CASEMENT"),
    ("W09", _bay_window_insert(), 135, 1200, "FIXED"),
]


def _windows(plan):
    for tag, insert, rotation, width, kind in WINDOWS:
        window = plan.msp.add_blockref(
            "WINDOW",
            insert,
            dxfattribs={
                "layer": "WINDOWS",
                "rotation": rotation,
                "xscale": width / 1000.0,
            },
        )
        # The stretch along x would distort the text, so each attribute is
        # placed where its definition lands and keeps the definition's size.
        m = window.matrix44()
        for name, value in (("TAG", tag), ("TYPE", kind)):
            anchor, height, _, _, invisible = WINDOW_ATTRIBS[name]
            window.add_attrib(
                name,
                value,
                dxfattribs={
                    "height": height,
                    "rotation": readable(rotation),
                    "style": TEXT_STYLE,
                    "flags": 1 if invisible else 0,
                },
            ).set_placement(
                m.transform(anchor), align=TextEntityAlignment.MIDDLE_CENTER
            )
        plan.mark(f"window_{tag}", window)


def _ring(centre, radius, count, size, start_angle=0.0):
    """Squares of side `size` spaced evenly around a circle, facing it."""
    cx, cy = centre
    result = []
    for i in range(count):
        a = math.radians(start_angle + i * 360.0 / count)
        ux, uy = math.cos(a), math.sin(a)
        vx, vy = -uy, ux
        mx, my = cx + ux * radius, cy + uy * radius
        h = size / 2.0
        corners = [
            (mx + du * ux + dv * vx, my + du * uy + dv * vy)
            for du, dv in ((-h, -h), (h, -h), (h, h), (-h, h))
        ]
        result.append([(round(x, 3), round(y, 3)) for x, y in corners])
    return result


def _living(plan):
    f = "FURNITURE"
    plan.rect(1000, 7700, 3400, 8600, f)  # sofa
    plan.line((1000, 7950), (3400, 7950), f)  # sofa seat edge
    rug = plan.msp.add_open_spline(
        [(800, 6000), (1300, 7450), (2200, 7300), (3100, 7500), (3600, 6100),
         (2200, 5800), (800, 6000)],
        dxfattribs={"layer": f},
    )
    plan.mark("rug_spline", rug)
    plan.rect(1600, 6300, 2800, 6900, f)  # coffee table
    plan.mark("armchair", plan.rect(3700, 6200, 4500, 7000, f))
    plan.rect(300, 6300, 700, 6900, f)  # side table
    plan.mark("tv_unit", plan.rect(4800, 8250, 6600, 8700, f))
    plan.mark("dining_table", plan.circle((5600, 6500), 700, f))
    for i, chair in enumerate(_ring((5600, 6500), 950, 6, 450, 30.0)):
        entity = plan.polygon(chair, f)
        if i == 0:
            plan.mark("dining_chair", entity)
    plan.mark("plant_pot", plan.circle((7450, 8200), 200, f))
    plan.mark("plant_leaves", plan.circle((7450, 8200), 350, f))
    plan.circle((700, 5000), 200, f)
    plan.circle((700, 5000), 350, f)


def _kitchen(plan):
    f = "FURNITURE"
    counter = plan.msp.add_polyline2d(
        [(8400, 4550), (11700, 4550), (11700, 7000), (11100, 7000),
         (11100, 5150), (8400, 5150)],
        close=True,
        dxfattribs={"layer": f},
    )
    plan.mark("counter_polyline", counter)
    plan.rect(9300, 4650, 10100, 5050, f)  # sink
    plan.msp.add_ellipse(
        (9700, 4850), major_axis=(300, 0), ratio=0.6, dxfattribs={"layer": f}
    )
    plan.rect(11150, 5600, 11650, 6200, f)  # hob
    for cx, cy in ((11280, 5750), (11520, 5750), (11280, 6050), (11520, 6050)):
        plan.circle((cx, cy), 90, f)
    plan.mark("fridge", plan.rect(8100, 7900, 8800, 8600, f))
    # Wall cupboards above the counter are drawn hidden.
    plan.line((8400, 4900), (11350, 4900), f, linetype="HIDDEN")
    plan.line((11350, 4900), (11350, 7000), f, linetype="HIDDEN")
    plan.rect(9200, 6600, 10400, 7400, f)  # island


def _bed(plan, x0, y_head, width, length, prefix):
    f = "FURNITURE"
    bed = plan.rect(x0, y_head - length, x0 + width, y_head, f)
    plan.mark(f"{prefix}_bed", bed)
    pillow = (width - 300) / 2.0
    plan.rect(x0 + 100, y_head - 550, x0 + 100 + pillow, y_head - 150, f)
    plan.rect(x0 + 200 + pillow, y_head - 550, x0 + 200 + 2 * pillow, y_head - 150, f)
    plan.line((x0, y_head - 800), (x0 + width, y_head - 800), f)  # duvet fold
    plan.rect(x0 - 500, y_head - 450, x0 - 50, y_head, f)  # nightstands
    plan.rect(x0 + width + 50, y_head - 450, x0 + width + 500, y_head, f)


def _bedroom_1(plan):
    f = "FURNITURE"
    _bed(plan, 1300, 4450, 1600, 2000, "bedroom_1")
    plan.mark("wardrobe", plan.rect(300, 400, 900, 2400, f))
    plan.line((600, 450), (600, 2350), f)  # hanging rail
    for y in range(700, 2300, 300):
        plan.line((400, y), (800, y + 60), f)
    plan.rect(2600, 300, 3900, 900, f)  # desk
    plan.circle((3250, 1250), 250, f)  # desk chair


def _bedroom_2(plan):
    f = "FURNITURE"
    _bed(plan, 8900, 4450, 1400, 2000, "bedroom_2")
    plan.mark("bedroom_2_desk", plan.rect(10600, 300, 11700, 900, f))
    plan.mark("bedroom_2_chair", plan.circle((11150, 1250), 250, f))


def _bath(plan):
    f = "FURNITURE"
    plan.rect(6100, 350, 7900, 1100, f)  # bath tub
    plan.msp.add_ellipse(
        (7000, 725), major_axis=(780, 0), ratio=0.38, dxfattribs={"layer": f}
    )
    plan.rect(7500, 1550, 7900, 2050, f)  # cistern
    plan.msp.add_ellipse(
        (7380, 1800), major_axis=(-330, 0), ratio=0.65, dxfattribs={"layer": f}
    )
    plan.rect(6100, 1500, 6550, 2100, f)  # basin
    plan.msp.add_ellipse(
        (6300, 1800), major_axis=(0, 220), ratio=0.7, dxfattribs={"layer": f}
    )
    plan.mark("floor_drain", plan.circle((6900, 1900), 75, f))


def _hall(plan):
    f = "FURNITURE"
    plan.rect(4100, 1200, 4500, 2500, f)  # bench
    plan.rect(5550, 900, 5950, 2200, f)  # shoe cupboard
    plan.line((5550, 900), (5950, 2200), f)


def _existing(plan):
    e = "EXISTING"
    for centre, radius in (((14700, 3300), 1100), ((16200, 5600), 800)):
        plan.circle(centre, radius, e)  # canopy
        plan.circle(centre, 150, e)  # trunk
    plan.rect(12600, 400, 13200, 1000, e)  # inspection chamber
    plan.line((12900, 1000), (12900, 2200), e)  # drain run


def _hatches(plan):
    def hatch(points):
        entity = plan.msp.add_hatch(color=256, dxfattribs={"layer": "HATCH"})
        entity.paths.add_polyline_path(points, is_closed=True)
        return entity

    def square(x, y, size=300):
        return [(x, y), (x + size, y), (x + size, y + size), (x, y + size)]

    # Structural columns are solid filled.
    for corner in ((0, 0), (11700, 0), (0, 8700), (3850, 4350)):
        hatch(square(*corner)).set_solid_fill(color=256)
    hatch([(6050, 300), (7950, 300), (7950, 2500), (6050, 2500)]).set_pattern_fill(
        "NET", color=256, scale=300 / 3.175
    )
    hatch(
        [
            (8050, 4550),
            (11700, 4550),
            (11700, BAY_INNER - 11700),
            (BAY_INNER - 8700, 8700),
            (8050, 8700),
        ]
    ).set_pattern_fill("ANSI37", color=256, scale=150)
    hatch([(4650, 350), (5450, 350), (5450, 900), (4650, 900)]).set_pattern_fill(
        "ANSI31", color=256, scale=20
    )


def _dimensions(plan):
    attribs = {"layer": "DIMENSIONS"}

    def linear(base, p1, p2, angle=0):
        plan.msp.add_linear_dim(
            base=base, p1=p1, p2=p2, angle=angle, dimstyle=DIM_STYLE,
            dxfattribs=attribs,
        ).render()

    xs = list(GRID_X.values())
    for a, b in zip(xs, xs[1:]):
        linear((0, -800), (a, 0), (b, 0))
    linear((0, -1400), (0, 0), (12000, 0))
    ys = list(GRID_Y.values())
    for a, b in zip(ys, ys[1:]):
        linear((-800, 0), (0, a), (0, b), 90)
    linear((-1400, 0), (0, 0), (0, 9000), 90)
    linear((12800, 0), (12000, 0), (12000, 7500), 90)
    linear((0, 9700), (0, 9000), (10500, 9000))
    plan.msp.add_aligned_dim(
        p1=(12000, 7500), p2=(10500, 9000), distance=700, dimstyle=DIM_STYLE,
        dxfattribs=attribs,
    ).render()
    linear((0, 1000), (300, 1000), (3950, 1000))
    linear((7700, 0), (7700, 300), (7700, 2500), 90)
    linear((10800, 0), (10800, 4550), (10800, 8700), 90)


def _rooms(plan):
    for number, (name, notes, area, (x, y)) in enumerate(ROOMS, start=1):
        label = plan.text(name, (x, y), 2.5 * SHEET_SCALE * 1.4)
        label.set_xdata(
            APP_ID,
            [(1000, "ROOM"), (1000, f"R{number:02d}"), (1040, area), (1070, number)],
        )
        key = name.lower().replace(" / ", "_").replace(" ", "_")
        plan.mark(f"room_{key}", label)
        if notes is None:
            continue
        description = plan.mtext(
            notes + [f"Area {area:.1f} m2"],
            (x - 900, y - 250),
            2.0 * SHEET_SCALE,
            1800,
        )
        plan.mark(f"notes_{key}", description)


def _annotation(plan):
    plan.msp.add_leader(
        [(6900, 1900), (5900, 1300), (5500, 1300)],
        dimstyle=DIM_STYLE,
        dxfattribs={"layer": "TEXT"},
    )
    plan.mtext(["FLOOR DRAIN", "DN100"], (4600, 1500), 90, 900)
    plan.mtext(
        [
            "GENERAL NOTES",
            "1. All dimensions in millimetres.",
            "2. Do not scale from this drawing.",
            "3. Grid lines are structural centre lines.",
            "4. Existing trees to be protected.",
        ],
        (13500, 11000),
        2.0 * SHEET_SCALE,
        3800,
    )
    plan.msp.add_blockref("NORTH", (15500, 7800), dxfattribs={"layer": "TITLE"})
    plan.rect(*SHEET_MIN, *SHEET_MAX, "TITLE")
    title = plan.msp.add_blockref(
        "TITLEBLOCK", (13500, SHEET_MIN[1]), dxfattribs={"layer": "TITLE"}
    )
    title.add_auto_attribs(
        {
            "TITLE": "GROUND FLOOR PLAN",
            "PROJECT": "HOUSE AT 14 ORCHARD LANE",
            "DRAWN_BY": "J. MARLOW",
            "CHECKED_BY": "R. OKAFOR",
            "DATE": "2024-03-04",
            "SCALE": f"1:{SHEET_SCALE}",
            "SHEET": "A-101",
            "REV": "A",
        }
    )
    plan.mark("title_block", title)
