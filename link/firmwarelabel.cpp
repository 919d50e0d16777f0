// The version rule over reader labels: a family prefix, then the number written after it.
#include "link/firmwarelabel.h"

#include <algorithm>
#include <climits>

namespace cartrex {

namespace {

// strtol-like: leading blanks, one optional sign, digits up to the first other character.
std::int32_t numberAt(const std::u16string& text, std::size_t index) {
    // Returns 0 when no digits follow the optional blanks and sign.
    std::size_t i = index;
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Saturating at INT_MAX + 1 keeps a long digit run from overflowing and still lets
        // "-2147483648" come out exact.
        value = std::min<long long>(value * 10 + (text[i] - u'0'), 1LL + INT_MAX);
    }
    value = negative ? -value : value;
    // Clamping maps "+99999999999" to INT_MAX and its negative to INT_MIN.
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

struct VersionRule {
    const char16_t* prefix;
    std::int32_t (*version)(std::int32_t number);
};

std::int32_t asGiven(std::int32_t number) { return number; }
// Any number from 320 up counts as version 310, and anything lower, including a missing number
// (0), counts as 309.
std::int32_t xkrVersion(std::int32_t number) { return number >= 320 ? 310 : 309; }

const VersionRule kVersionRules[] = {
    {u"ZMK_PCB02_FW", asGiven},
    {u"ZMK_F072_FW", asGiven},
    {u"ZMK_L072_FW", asGiven},
    {u"ZMK_F070_FW", asGiven},
    {u"XKR_PCB02_FW", xkrVersion},
};

}  // namespace

// No prefix here begins another, so at most one rule matches. For "ZMK_F072_FW 312" the blank is
// skipped and 312 is returned, and a label with no known prefix gives 0.
std::int32_t firmwareVersionFromLabel(const std::u16string& label) {
    std::int32_t version = 0;
    for (const VersionRule& rule : kVersionRules) {
        const std::u16string prefix(rule.prefix);
        if (label.compare(0, prefix.size(), prefix) == 0) {
            version = rule.version(numberAt(label, prefix.size()));
        }
    }
    return version;
}

}  // namespace cartrex
