"""Independent check of the written pair: reads both files back as group lists
and compares them by handle (entities) and by name (symbol tables, blocks,
header variables), the way a revision comparison would.

Numbers are equal within PRECISION; the text content of TEXT, MTEXT and
attributes is compared without regard to letter case.
"""

from dataclasses import dataclass

from ezdxf.lldxf.tagger import ascii_tags_loader, tag_compiler

from .ledger import ADDED, CHANGED, ERASED, UNCHANGED

PRECISION = 1e-5
SUB_ENTITIES = ("ATTRIB", "VERTEX", "SEQEND")
CASELESS_TEXT = {"TEXT": (1,), "MTEXT": (1, 3), "ATTRIB": (1,)}
TABLES = ("LAYER", "LTYPE", "STYLE", "DIMSTYLE", "BLOCK_RECORD", "APPID", "UCS",
          "VIEW", "VPORT")


@dataclass
class Drawing:
    header: dict  # variable -> list of tags
    tables: dict  # (table, NAME) -> list of tags
    blocks: dict  # NAME -> list of records
    modelspace: dict  # handle -> record (entity followed by its sub-entities)


def read(path):
    with open(path, encoding="utf-8") as stream:
        tags = list(tag_compiler(ascii_tags_loader(stream)))
    sections = _sections(tags)
    tables = _tables(sections["TABLES"])
    model_space = next(
        _handle(r) for (t, name), r in tables.items()
        if t == "BLOCK_RECORD" and name == "*MODEL_SPACE"
    )
    entities = _records(sections["ENTITIES"])
    return Drawing(
        header=_header(sections["HEADER"]),
        tables=tables,
        blocks=_blocks(sections["BLOCKS"]),
        modelspace={
            _handle(r): r for r in entities if _value(r, 330) == model_space
        },
    )


def _sections(tags):
    sections, current, name = {}, None, None
    for i, tag in enumerate(tags):
        if tag == (0, "SECTION"):
            name, current = tags[i + 1].value, []
        elif tag == (0, "ENDSEC"):
            sections[name] = current[1:]  # drop the (2, name) tag
            current = None
        elif current is not None:
            current.append(tag)
    return sections


def _split(tags):
    """Tags cut into lists that each start at a (0, type) tag."""
    records = []
    for tag in tags:
        if tag.code == 0:
            records.append([])
        records[-1].append(tag)
    return records


def _records(tags):
    """Entities with their attributes, vertices and end marker folded in."""
    records = []
    for record in _split(tags):
        if record[0].value in SUB_ENTITIES and records:
            records[-1] += record
        else:
            records.append(record)
    return records


def _value(record, code, default=None):
    for tag in record:
        if tag.code == code:
            return tag.value
    return default


def _handle(record):
    return _value(record, 5)


def _header(tags):
    header, name = {}, None
    for tag in tags:
        if tag.code == 9:
            name = tag.value
            header[name] = []
        elif name is not None:
            header[name].append(tag)
    return header


def _tables(tags):
    result = {}
    for record in _split(tags):
        kind = record[0].value
        if kind in TABLES:
            result[(kind, str(_value(record, 2, "")).upper())] = record
    return result


def _blocks(tags):
    blocks, name = {}, None
    for record in _records(tags):
        kind = record[0].value
        if kind == "BLOCK":
            name = _value(record, 2).upper()
            blocks[name] = [record]
        elif name is not None:
            blocks[name].append(record)
    return blocks


def _same_value(a, b, caseless):
    if isinstance(a, str) or isinstance(b, str):
        if caseless:
            return str(a).casefold() == str(b).casefold()
        return a == b
    if isinstance(a, tuple) or isinstance(b, tuple):
        return len(a) == len(b) and all(
            abs(x - y) <= PRECISION for x, y in zip(a, b)
        )
    return abs(a - b) <= PRECISION


def same_tags(a, b):
    if len(a) != len(b):
        return False
    caseless_codes = ()
    for x, y in zip(a, b):
        if x.code != y.code:
            return False
        if x.code == 0:
            caseless_codes = CASELESS_TEXT.get(x.value, ())
        if not _same_value(x.value, y.value, x.code in caseless_codes):
            return False
    return True


def _same_records(a, b):
    return len(a) == len(b) and all(same_tags(x, y) for x, y in zip(a, b))


def _diff(old, new, same):
    result = {}
    for key in old.keys() | new.keys():
        if key not in new:
            result[key] = ERASED
        elif key not in old:
            result[key] = ADDED
        elif not same(old[key], new[key]):
            result[key] = CHANGED
    return result


def entity_categories(old, new):
    """handle -> category for every model-space entity of either revision."""
    result = {h: UNCHANGED for h in old.modelspace.keys() | new.modelspace.keys()}
    result.update(_diff(old.modelspace, new.modelspace, same_tags))
    return result


def table_effects(old, new):
    """{(section, name): effect} for table records, blocks and header variables
    that differ between the revisions."""
    result = dict(_diff(old.tables, new.tables, same_tags))
    for name, effect in _diff(old.blocks, new.blocks, _same_records).items():
        result[("BLOCK", name)] = effect
    for name, effect in _diff(old.header, new.header, same_tags).items():
        result[("HEADER", name)] = effect
    return result
