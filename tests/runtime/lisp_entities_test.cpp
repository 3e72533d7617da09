// The drawing as LISP sees it: entmake, entget, entmod, entdel, entlast, tblsearch.
#include <gmock/gmock.h>

#include "runtime_test_support.h"

using ::testing::HasSubstr;

namespace arxhost::test {
namespace {

// Starts a session for each test, so every expression is evaluated in a freshly opened drawing.
class LispEntitiesTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
    }
};

TEST_F(LispEntitiesTest, MakeChangeEraseAndSave) {
    EXPECT_EQ(eval("(entlast)"), "nil");  // an empty drawing
    // The (if ... 'made) wrapper turns whatever entmake returns into a fixed symbol, which is
    // printed in upper case as MADE.
    ASSERT_EQ(eval("(if (entmake '((0 . \"LINE\") (8 . \"0\") (10 1.0 2.0 0.0) (11 5.0 6.0 0.0)"
                   " (62 . 1))) 'made)"),
              "MADE");
    EXPECT_EQ(eval("(setq e (entlast) d (entget e)) (list (cdr (assoc 0 d)) (cdr (assoc 10 d))"
                   " (cdr (assoc 62 d)))"),
              "(\"LINE\" (1.0 2.0 0.0) 1)");
    // entmod takes the whole list with one pair substituted, here changing colour 62 from 1 to 3,
    // and entget then reads the new value back.
    EXPECT_EQ(eval("(entmod (subst '(62 . 3) (assoc 62 d) d)) (cdr (assoc 62 (entget e)))"), "3");
    EXPECT_EQ(eval("(entmod (subst '(11 9.0 9.0 0.0) (assoc 11 d) d)) (cdr (assoc 11 (entget e)))"),
              "(9.0 9.0 0.0)");

    std::string path = (dir / "made.dxf").string();
    ASSERT_TRUE(session->runLine("SAVEAS \"" + path + "\" CLOSE"));
    ASSERT_TRUE(session->openDocument(path));
    // After a save, close and reopen, entlast is the same line, and its changed end point has been
    // kept.
    EXPECT_EQ(eval("(cdr (assoc 11 (entget (entlast))))"), "(9.0 9.0 0.0)");

    // entdel erases, and a second entdel brings the entity back.
    EXPECT_EQ(eval("(setq e (entlast)) (entdel e) (entget e)"), "nil");
    EXPECT_EQ(eval("(entdel e) (cdr (assoc 0 (entget e)))"), "\"LINE\"");
}

TEST_F(LispEntitiesTest, RefusedListsAnswerNil) {
    struct Case {
        const char* expr;
        const char* printed;
    };
    // Each list is refused: an unknown type, no type at all, a layer that already exists, a layer
    // without a name, a table record that is no entity, and an entmod list that names no entity.
    const Case cases[] = {
        {"(entmake '((0 . \"NOSUCHTHING\") (10 0.0 0.0 0.0)))", "nil"},
        {"(entmake '((8 . \"0\")))", "nil"},                   // no type
        {"(entmake '((0 . \"LAYER\") (2 . \"0\")))", "nil"},   // the layer exists
        {"(entmake '((0 . \"LAYER\") (62 . 1)))", "nil"},      // a layer without a name
        {"(entmake '((0 . \"STYLE\") (2 . \"S1\")))", "nil"},  // not an entity
        {"(entmod '((0 . \"LINE\")))", "nil"},                 // names no entity
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.printed) << c.expr;
}

TEST_F(LispEntitiesTest, LayersAreMadeByNameOrByAnEntityOnThem) {
    // A layer made from a list keeps its colour 5 and gets the Continuous linetype when none is
    // given.
    EXPECT_EQ(eval("(if (entmake '((0 . \"LAYER\") (2 . \"LEGEND\") (70 . 0) (62 . 5)))"
                   " 'made)"),
              "MADE");
    EXPECT_EQ(eval("(mapcar '(lambda (c) (cdr (assoc c (tblsearch \"LAYER\" \"LEGEND\"))))"
                   " '(62 6))"),
              "(5 \"Continuous\")");
    // A line placed on the unknown layer NOTES creates that layer, with colour 7.
    ASSERT_EQ(eval("(if (entmake '((0 . \"LINE\") (8 . \"NOTES\") (10 0.0 0.0 0.0)"
                   " (11 1.0 1.0 0.0))) 'made)"),
              "MADE");
    EXPECT_EQ(eval("(cdr (assoc 62 (tblsearch \"LAYER\" \"NOTES\")))"), "7");
}

TEST_F(LispEntitiesTest, TableSearchShowsTheRecordsData) {
    EXPECT_EQ(eval("(cdr (assoc 2 (tblsearch \"layer\" \"0\")))"), "\"0\"");
    // Table record lists carry no handle pair, and an unknown table or record answers nil.
    EXPECT_EQ(eval("(assoc 5 (tblsearch \"LAYER\" \"0\"))"), "nil");  // no handle
    EXPECT_EQ(eval("(tblsearch \"LAYER\" \"NOSUCH\")"), "nil");
    EXPECT_EQ(eval("(tblsearch \"NOTATABLE\" \"0\")"), "nil");
    // The linetype is found by its name given in upper case, so table names and record names are
    // matched without regard to case.
    EXPECT_THAT(eval("(tblsearch \"LTYPE\" \"CONTINUOUS\")"), HasSubstr("(0 . \"LTYPE\")"));
}

}  // namespace
}  // namespace arxhost::test
