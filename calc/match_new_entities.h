// Pass 1 of the matching, one new entity at a time: what the job's thread runs in turn,
// and what runs in shares of the new entities on two threads.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "CL_job.h"
#include "match_entities.h"

// A share beside the job's thread met what only the job's thread may do (erase a
// reference to an external drawing): the job's thread matches that share again.
inline constexpr StepOutcome kStepOnJobThread = -3;

// Where the progress steps of matched new entities go: to the job's progress (after
// passing over `credit` steps another matching of the same entities handed on already),
// or nowhere but the count, for the job's thread to hand on.
class MatchSteps {
  public:
    static MatchSteps ToJob(void (*report)(), long credit = 0) {
        MatchSteps steps;
        steps.report_ = report;
        steps.credit_ = credit;
        return steps;
    }
    static MatchSteps Counted() { return MatchSteps(); }
    void step() {
        ++made_;
        if (!report_) return;
        if (credit_ > 0)
            --credit_;
        else
            report_();
    }
    long made() const { return made_; }

  private:
    MatchSteps() = default;
    void (*report_)() = nullptr;
    long credit_ = 0;
    long made_ = 0;
};

// What matching new entities needs, and where it puts what it finds.
struct NewEntityMatching {
    const AcDbBlockTableRecord* oldRecord;
    CategoryLists& lists;
    std::vector<ClassCountRow>& counts;
    int (*compare)(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal);
    bool onJobThread;  // else a reference to an external drawing ends in kStepOnJobThread
    MatchSteps steps;
};

// The row of the name (compared without regard to case), or null.
ClassCountRow* FindCountRow(std::string_view name, std::vector<ClassCountRow>& rows);
// Adds one to the row of the name in the column, making the row when needed.
StepOutcome CountName(std::string_view name, CountColumn column, std::vector<ClassCountRow>& rows);
// Pass 1 for one new entity: its partner, their comparison, its lists, its count.
StepOutcome MatchNewEntity(const AcDbObjectId& id, NewEntityMatching& m);
// Pass 1 for the entities in order, asking before each whether to stop.
StepOutcome MatchNewEntitiesInTurn(std::span<const AcDbObjectId> ids, NewEntityMatching& m,
                                   bool (*stopRequested)());
// Pass 1 in shares of services.entitiesPerShare entities, taken in turn by the job's
// thread and a second one, then joined in order: the lists, class counts and progress
// steps are those MatchNewEntitiesInTurn makes, and so is the failure of the first
// entity that fails.
StepOutcome MatchNewEntitiesInShares(std::span<const AcDbObjectId> ids,
                                     const AcDbBlockTableRecord* oldRecord, CategoryLists& lists,
                                     const MatchServices& services);
