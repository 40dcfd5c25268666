/*
 * Table tests of ApplyCharacterFilter, which drops characters outside the allowed set, turns
 * commas into points for decimal sets and cuts to a maximum length. The caret and the selection
 * move back by the number of characters removed before them. A last test covers
 * ApplyDecimalPointFilter, which only replaces commas.
 */
#include "files/input_filter.h"

#include <gtest/gtest.h>

namespace bp {
namespace {

struct FilterCase {
    const char* name;
    const char* allowed;
    int maxLength;
    QString text;
    int caret;
    QString expectText;
    int expectCaret;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class CharacterFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CharacterFilter, KeepsAllowedCharactersAndCaret) {
    const FilterCase& c = GetParam();
    // The fields are text, caret, selection start and selection length. Here the selection is
    // empty at the caret.
    FilterState in{c.text, c.caret, c.caret, 0};
    const FilterState out = ApplyCharacterFilter(in, QString::fromUtf8(c.allowed), c.maxLength);
    EXPECT_EQ(out.text, c.expectText);
    EXPECT_EQ(out.caret, c.expectCaret);
}

// Example: in "-12,5 mbar" with the caret at 10, five characters are removed before it, so the
// caret ends at 5. A maxLength of 4 on over-long text only cuts ("ABCDEF" becomes "ABCD" even in a
// decimal set), while text within the limit is filtered.
INSTANTIATE_TEST_SUITE_P(
    Sets, CharacterFilter,
    ::testing::Values(
        FilterCase{"typed_decimal_comma", charset::kDecimal, 0, "1,5", 3, "1.5", 3},
        FilterCase{"pasted_number_with_unit", charset::kSignedDecimal, 0, "-12,5 mbar", 10, "-12.5",
                   5},
        FilterCase{"digits_drop_sign", charset::kDigits, 0, "-42", 3, "42", 2},
        FilterCase{"signed_digits_keep_sign", charset::kSignedDigits, 0, "-4a2", 4, "-42", 3},
        FilterCase{"comma_not_allowed_in_digit_set", charset::kDigits, 0, "1,5", 3, "15", 2},
        FilterCase{"name_set", charset::kName, 0, "Ad-1_x~.\\ b!?", 13, "Ad-1_x~.\\ b", 11},
        FilterCase{"max_length_only_cuts", charset::kSignedDecimal, 4, "ABCDEF", 6, "ABCD", 4},
        FilterCase{"within_max_length_filters", charset::kName, 4, "A!B", 3, "AB", 2},
        FilterCase{"caret_before_removed_char_stays", charset::kDigits, 0, "12x3", 1, "123", 1}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

// The selection starts at index 3 and moves to 1 because "a" and "b" go before it. Its length
// drops from 3 to 2 because "c" inside it goes.
TEST(CharacterFilter, SelectionFollowsRemovedCharacters) {
    // "a1b2c3" with "2c3" selected; letters go, the selection keeps covering "23".
    FilterState in{"a1b2c3", 6, 3, 3};
    const FilterState out = ApplyCharacterFilter(in, charset::kDigits);
    EXPECT_EQ(out.text, "123");
    EXPECT_EQ(out.selectionStart, 1);
    EXPECT_EQ(out.selectionLength, 2);
    EXPECT_EQ(out.caret, 3);
}

// Replacing a comma keeps the text length, so the caret stays at 2.
TEST(DecimalPointFilter, ReplacesEveryCommaAndKeepsCaret) {
    const FilterState out = ApplyDecimalPointFilter({"1,2,3", 2, 2, 0});
    EXPECT_EQ(out.text, "1.2.3");
    EXPECT_EQ(out.caret, 2);
}

}  // namespace
}  // namespace bp
