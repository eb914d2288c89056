#include <gtest/gtest.h>

#include "app/Converter.h"

namespace qz {
namespace {

TEST(StripEnclosing, RemovesOnlyAMatchingPair) {
    const struct {
        const char* text;
        char opening, closing;
        bool stripped;
        const char* result;
    } cases[] = {
        {"[Name]", '[', ']', true, "Name"},
        {"[[x]]", '[', ']', true, "[x]"},
        {"[Name", '[', ']', false, "[Name"},
        {"Name]", '[', ']', false, "Name]"},
        {"\"", '"', '"', true, ""},
        {"\"\"", '"', '"', true, ""},
        {"\"a\"\"b\"", '"', '"', true, "a\"\"b"},
        {"'a'", '"', '"', false, "'a'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(StripEnclosing(c.opening, c.closing, text), c.stripped);
        EXPECT_EQ(text, c.result);
    }
}

TEST(NextListItem, CutsItemsKeepingLeadingBlanks) {
    std::string list = "M; F ;;last\t";
    std::string item;
    NextListItem(';', list, item);
    EXPECT_EQ(item, "M");
    NextListItem(';', list, item);
    EXPECT_EQ(item, " F");
    NextListItem(';', list, item);
    EXPECT_EQ(item, "");
    NextListItem(';', list, item);
    EXPECT_EQ(item, "last");
    EXPECT_EQ(list, "");
    NextListItem(';', list, item);
    EXPECT_EQ(item, "");
}

}  // namespace
}  // namespace qz
