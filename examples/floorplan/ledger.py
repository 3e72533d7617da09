"""The list of revisions planted in revision B, and what each should count as."""

from dataclasses import dataclass, field

ERASED, ADDED, CHANGED, UNCHANGED = "erased", "added", "changed", "unchanged"
CATEGORIES = (ERASED, ADDED, CHANGED, UNCHANGED)


@dataclass
class EntityRevision:
    what: str
    handles: list
    category: str


@dataclass
class TableRevision:
    what: str
    section: str  # "LAYER", "BLOCK", "HEADER", ...
    # name -> "added" / "erased" / "changed", as a comparison should see it
    effects: dict


@dataclass
class Ledger:
    entities: list = field(default_factory=list)
    tables: list = field(default_factory=list)

    def entity(self, what, entities, category):
        handles = [e.dxf.handle for e in entities]
        self.entities.append(EntityRevision(what, handles, category))

    def table(self, what, section, effects):
        self.tables.append(TableRevision(what, section, dict(effects)))

    def expected_categories(self, old_handles, new_handles):
        """Category of every model-space entity of both revisions.

        An entity touched by several revisions is changed as soon as one of
        them changes it; sub-entities never appear here on their own.
        """
        result = {h: UNCHANGED for h in old_handles | new_handles}
        for revision in self.entities:
            for handle in revision.handles:
                if revision.category != UNCHANGED:
                    result[handle] = revision.category
        return result

    def expected_table_effects(self):
        """{(section, name): effect} over all symbol-table revisions."""
        result = {}
        for revision in self.tables:
            for name, effect in revision.effects.items():
                result[(revision.section, name)] = effect
        return result


def count(categories):
    totals = {c: 0 for c in CATEGORIES}
    for category in categories.values():
        totals[category] += 1
    return totals
