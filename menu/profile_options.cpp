#include "menu/profile_options.h"

#include <algorithm>
#include <string_view>

#include "options/text.h"

namespace zefra {
namespace {

namespace bits = profile_bits;

// A toggle and the switches it stands for, in the order they are applied:
// where two set the same option (/DS and /DC), the later wins as on the
// command line.
struct ToggleSwitch {
    ProfileBit bit;
    const char* switches[2];
};

constexpr ToggleSwitch kToggles[] = {
    {bits::kMove, {"X", nullptr}},         {bits::kTest, {"TF", nullptr}},
    {bits::kVerify, {"V", nullptr}},       {bits::kScanDisk, {"S", nullptr}},
    {bits::kScanSubdirs, {"DS", "S"}},     {bits::kCreateNew, {"DC", nullptr}},
    {bits::kCreateAll, {"DCA", nullptr}},  {bits::kCreateLastNode, {"DL", nullptr}},
    {bits::kMerge, {"ME", nullptr}},       {bits::kSync, {"DY", "TF"}},
    {bits::kBackupMarked, {"A", nullptr}}, {bits::kNotArchived, {"NA", nullptr}},
    {bits::kReadOnly, {"RO", nullptr}},    {bits::kNewer, {"U", nullptr}},
    {bits::kNewOnly, {"N", nullptr}},      {bits::kPause, {"P", nullptr}},
    {bits::kExclude, {"EX", nullptr}},     {bits::kListSkipped, {"WH", nullptr}},
    {bits::kMarkChanged, {"B", nullptr}},  {bits::kDateToday, {"RD", nullptr}},
    {bits::kBestFit, {"FI", nullptr}},     {bits::kEraseDisks, {"D-", nullptr}},
    {bits::kEraseLater, {"D2", nullptr}},  {bits::kAppend, {"AP", nullptr}},
    {bits::kSplit, {"SP", nullptr}},       {bits::kMultiInput, {"MU", nullptr}},
    {bits::kSilent, {"NS", nullptr}},      {bits::kInZips, {"IZ", nullptr}},
    {bits::kReplace, {"R", nullptr}},      {bits::kSaveOld, {"SA", nullptr}},
    {bits::kDupsOnly, {"E", nullptr}},     {bits::kNoSharing, {"SHN", nullptr}},
    {bits::kShareRead, {"SHR", nullptr}},  {bits::kShareAll, {"SHA", nullptr}},
    {bits::kAscending, {"SO", nullptr}},   {bits::kDescending, {"SN", nullptr}},
};

// A size text as the size switch takes it: > and < become the parser's
// comparators ) and (.
std::string size_value(std::string text) {
    if (!text.empty() && text[0] == '>') text[0] = ')';
    if (!text.empty() && text[0] == '<') text[0] = '(';
    return text;
}

// A date field's value: its own comparator, or the field's.
std::string date_value(const std::string& text, char comparator) {
    if (!text.empty() && (text[0] == ')' || text[0] == '(')) return text;
    return comparator + text;
}

std::string without_blanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

}  // namespace

int apply_profile(const ProfileRecord& profile, CopyOptions& options, SwitchContext& context,
                  ProfileSpecs& specs) {
    specs.source_spec = profile.text(ProfileText::kFromPath);
    specs.target_spec = profile.text(ProfileText::kToPath);
    upper_and_fold(specs.source_spec);
    upper_and_fold(specs.target_spec);

    auto apply = [&](std::string_view name, std::string_view value) {
        return apply_switch(name, value, options, context) == 0;
    };
    // The parser's number reader has no message of its own.
    auto apply_number = [&](std::string_view name, const std::string& text) {
        if (text.empty() || apply(name, size_value(text))) return true;
        if (context.show_msg) context.show_msg("Size entered ===>" + text + "<=== is not valid.\n");
        return false;
    };
    auto apply_date = [&](std::string_view name, const std::string& text, char comparator) {
        return text.empty() || apply(name, date_value(text, comparator));
    };

    const std::string drives = without_blanks(profile.text(ProfileText::kDrives));
    if (!drives.empty() && !apply("DR:", drives)) return 2;
    if (!apply_number("SZ:", profile.text(ProfileText::kSize))) return 2;
    if (!apply_date("D:", profile.text(ProfileText::kDateFrom), ')') ||
        !apply_date("D:", profile.text(ProfileText::kDateTo), '(') ||
        !apply_date("LD:", profile.text(ProfileText::kAccessFrom), ')') ||
        !apply_date("LD:", profile.text(ProfileText::kAccessTo), '('))
        return 2;
    if (!apply_number("SS:", profile.text(ProfileText::kSourceFree)) ||
        !apply_number("ST:", profile.text(ProfileText::kTargetFree)))
        return 2;

    for (const ToggleSwitch& toggle : kToggles) {
        if (!profile.bit(toggle.bit)) continue;
        for (const char* name : toggle.switches)
            if (name != nullptr && !apply(name, "")) return 2;
    }
    if (profile.bit(bits::kHidden) || profile.bit(bits::kSystem)) {
        if (!apply("SF", "")) return 2;
    }
    // The one toggle whose off state sets something: sounds back on even
    // when the ZEFRA variable turned them off.
    if (!profile.bit(bits::kSilent)) options.sound = ' ';
    return check_switch_combinations(options, context);
}

}  // namespace zefra
