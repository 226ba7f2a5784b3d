#include "options/switches.h"

#include "options/switch_table.h"

namespace zefra {

namespace {

using switch_rules::SwitchRow;
using switch_rules::SwitchRun;
using switch_rules::ValueForm;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The first row whose pattern stands at letter; the lookahead never passes
// the end of the text.
const SwitchRow* find_row(const std::string& text, std::size_t letter) {
    for (const SwitchRow& row : switch_rules::switch_table()) {
        bool fits = true;
        for (std::size_t i = 0; i < row.pattern.size() && fits; ++i) {
            const std::size_t at = letter + i;
            fits = at < text.size() && (row.pattern[i] == '?' || row.pattern[i] == text[at]);
        }
        if (fits) return &row;
    }
    return nullptr;
}

// A date written 12/25/93 would end at its first '/', so a '/' followed by
// a digit is read as a separator (/D:5/4 is therefore a bad date, not /D:5
// and /4). No date holds a blank, so a blank ends the date.
void join_date_parts(std::string& text, std::size_t at) {
    for (; at < text.size() && text[at] != ' '; ++at) {
        if (text[at] != '/') continue;
        if (at + 1 < text.size() && is_digit(text[at + 1])) {
            text[at] = '-';
        } else {
            return;
        }
    }
}

// Reads the value that starts at at; returns where reading goes on.
std::size_t read_value(std::string& text, std::size_t at, ValueForm form, std::string& value) {
    if (form == ValueForm::kDate) join_date_parts(text, at);
    std::size_t end = at;
    for (; end < text.size() && text[end] != '/'; ++end) {
        const char c = text[end];
        if (c == ' ') {
            if (form == ValueForm::kWord) break;
            if (form == ValueForm::kName) continue;
        }
        value += c;
    }
    return end;
}

int reject(SwitchContext& context, const std::string& text, std::size_t from) {
    if (context.print) {
        context.print("(" + text.substr(std::min(from, text.size())) +
                      ") is not a valid switch parameter.\n");
    }
    return 2;
}

}  // namespace

int check_switch_combinations(CopyOptions& options, SwitchContext& context) {
    auto refuse = [&](const char* message) {
        if (context.show_msg) context.show_msg(message);
        return 2;
    };
    if (options.date_differs && (options.update || options.sync))
        return refuse("Cannot use the /DD switch with /U or /DY\n");
    if (options.sync && options.in_zips) return refuse("Cannot use the /DY switch with /IZ\n");
    // A test run writes no log lines.
    if (options.log_active && options.test) options.log_active = false;
    return 0;
}

int parse_switches(std::string& text, CopyOptions& options, SwitchContext& context) {
    options.access_program.clear();
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        if (text[at] != '/') return reject(context, text, at);
        const std::size_t letter = at + 1;
        const SwitchRow* row = find_row(text, letter);
        if (row == nullptr) return reject(context, text, letter);
        if (!row->reject.empty()) {
            if (context.print) context.print(std::string(row->reject));
            return 2;
        }
        at = letter + row->pattern.size();
        std::string value;
        SwitchRun run{options, context, static_cast<int>(at)};
        if (row->form != ValueForm::kNone) at = read_value(text, at, row->form, value);
        if (row->apply != nullptr && !row->apply(run, value)) {
            // The number reader prints nothing, so its switch is named here.
            if (row->form == ValueForm::kNumber && !run.refused)
                return reject(context, text, letter);
            return 2;
        }
    }
    return check_switch_combinations(options, context);
}

int apply_switch(std::string_view name, std::string_view value, CopyOptions& options,
                 SwitchContext& context) {
    for (const SwitchRow& row : switch_rules::switch_table()) {
        if (row.pattern != name) continue;
        if (!row.reject.empty()) {
            if (context.print) context.print(std::string(row.reject));
            return 2;
        }
        SwitchRun run{options, context, 0};
        if (row.apply != nullptr && !row.apply(run, value)) return 2;
        return 0;
    }
    return 2;
}

std::string log_path(std::string_view program_path) {
    const std::size_t slash = program_path.rfind('\\');
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view{} : program_path.substr(0, slash + 1);
    return std::string(directory) + "ZEFRA.LOG";
}

}  // namespace zefra
