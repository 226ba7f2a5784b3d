/*
 * Checks the critical-error texts and the critical-error handler. It covers lookups in each text
 * table by number, including the row returned for numbers past the table's end. It also covers the
 * mapping from a DOS error number to the critical error word, the AX value built from its parts,
 * and the two message layouts chosen by DOS version. `Script` builds a handler whose hooks pop
 * scripted answers and record every message, question, clear, restore and console write as a
 * string event, so the tests can check what was shown and in what order.
 */
#include "console/critical_error.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace zefra {
namespace {

// One expected lookup: the number passed to the table and the exact text it must return.
struct TextCase {
    int value;
    const char* text;
};

// Each table is reached through its lookup function pointer. The last rows of each table go past
// its final entry and pin the fallback text: code 16 gives "(undefined)", class -1 and 14 give
// "not used", and extended 89 and 100 give "Unnown", spelled as the lookup returns it.
TEST(CriticalErrorTexts, TablesAndTheirOutOfRangeRows) {
    const struct {
        const char* table;
        std::string_view (*lookup)(int);
        std::vector<TextCase> cases;
    } tables[] = {
        {"code",
         critical_code_text,
         {{0, "Writing to write protected disk "},
          {2, "Drive not ready"},
          {13, "(undefined)"},
          {15, "Invalid Disk Change"},
          {16, "(undefined)"}}},
        {"class",
         error_class_text,
         {{5, "Hardware failure"}, {13, "Unknown"}, {14, "not used"}, {-1, "not used"}}},
        {"action", error_action_text, {{7, "User action"}, {8, "not used"}}},
        {"locus", error_locus_text, {{2, "Block device"}, {5, "RAM Error"}, {6, "Unknown"}}},
        {"extended",
         extended_error_text,
         {{0, "Unnown"},
          {21, "Drive not ready"},
          {36, "Sharing buf exceeded"},
          {37, "Reserved"},
          {49, "Reserved"},
          {50, "Network req not supported"},
          {72, "Print or disk redirection paused"},
          {79, "Reserved"},
          {80, "File already exists"},
          {88, "Network write fault"},
          {89, "Unnown"},
          {100, "Unnown"}}},
    };
    for (const auto& t : tables) {
        for (const TextCase& c : t.cases) {
            // All rows share one EXPECT, so the trace names the table and number of any row that
            // fails.
            SCOPED_TRACE(std::string(t.table) + " " + std::to_string(c.value));
            EXPECT_EQ(t.lookup(c.value), c.text);
        }
    }
}

// DOS error 19 maps to word 0, 21 to 2 and 34 to 15, and any other number, here 5, maps to 12. The
// critical_ax results show the first argument in the low byte, the second argument setting bit 8
// (0 with true gives 0x0100) and the third setting bit 15 (2 with true gives 0x8002).
TEST(CriticalErrorTexts, RegisterValuesOfDosErrors) {
    EXPECT_EQ(critical_error_word(19), 0);   // write-protected
    EXPECT_EQ(critical_error_word(21), 2);   // not ready
    EXPECT_EQ(critical_error_word(34), 15);  // invalid disk change
    EXPECT_EQ(critical_error_word(5), 12);   // anything else: general failure
    EXPECT_EQ(critical_ax(0, true), 0x0100);
    EXPECT_EQ(critical_ax(2, false, true), 0x8002);
    // The locus is checked through its text, so the test holds whatever number the locus table
    // uses for a block device.
    const ExtendedError not_ready = describe_dos_error(21);
    EXPECT_EQ(not_ready.code, 21);
    EXPECT_EQ(error_locus_text(not_ready.locus), "Block device");
}

// For version 622 the shown line names the drive from the low byte of AX (0x00 is A, 0x01 is B)
// and the prepared line lists class, action and locus from the extended error; with bit 15 of AX
// set the drive is left out. For versions 210 and 200 the shown line is empty and one older-style
// line is prepared, naming drive C: for AX 2 or a non-disk device when bit 15 is set.
TEST(CriticalErrorTexts, Messages) {
    const struct {
        std::uint16_t word, ax;
        int version;
        ExtendedError ext;
        const char* shown;
        const char* prepared;
    } cases[] = {
        {2,
         0x0000,
         622,
         {21, 2, 7, 2},
         "DOS Error on drive A. (21-Drive not ready)\n",
         "  Class(2-Temporary error)  Actn(7-User action)  Loc(2-Block device)\n"},
        {0,
         0x0101,
         622,
         {19, 11, 7, 2},
         "DOS Error on drive B. (19-Write to protected disk)\n",
         "  Class(11-Media failure)  Actn(7-User action)  Loc(2-Block device)\n"},
        {9,
         0x8000,
         622,
         {100, 20, 9, 9},
         "DOS Error (100-Unnown)\n",
         "  Class(20-not used)  Actn(9-not used)  Loc(9-Unknown)\n"},
        {2, 0x0002, 210, {}, "", "DOS I/O Error (2) on Disk Drive C:  (Drive not ready)\n"},
        {9, 0x8000, 200, {}, "", "Non-Disk device error 9. (Printer out of paper)\n"},
    };
    for (const auto& c : cases) {
        // Traced by the expected prepared line, which differs for every case.
        SCOPED_TRACE(c.prepared);
        const CriticalMessage m = critical_error_message(c.word, c.ax, c.version, c.ext);
        EXPECT_EQ(m.shown, c.shown);
        EXPECT_EQ(m.prepared, c.prepared);
    }
}

// A handler whose answers are scripted and whose output is recorded.
struct Script {
    std::deque<int> answers;
    std::vector<std::string> events;

    // The hooks capture this Script by pointer, so the Script must outlive the handler, and
    // `answers` must hold one entry for each question the handler asks. Because `extended_error`
    // always describes DOS error 21, every version-622 message reads as drive not ready. The
    // default version 622 selects the newer message layout.
    CriticalErrorHandler handler(int version = 622) {
        CriticalErrorHandler::Hooks hooks;
        hooks.show_msg = [this](const std::string& s) { events.push_back("msg:" + s); };
        hooks.ask_choice = [this](const char* letters, const std::string& prompt) {
            events.push_back(std::string("ask:") + letters + ":" + prompt);
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        hooks.clear_message_window = [this] { events.push_back("clear"); };
        hooks.restore_screen = [this] { events.push_back("restore"); };
        hooks.write_console = [this](const std::string& s) { events.push_back("con:" + s); };
        hooks.extended_error = [] { return describe_dos_error(21); };
        hooks.dos_version = version;
        return CriticalErrorHandler(std::move(hooks));
    }
};

// The exact event ask_choice records for the handler's question, with the letters and the prompt
// joined by colons.
constexpr const char* kAsk = "ask:IRA:Do you wish to <I>gnore  <R>etry  <A>bort the action? ";

// Answers 0, 1 and 2 pick ignore, retry and abort from the letters IRA. The answer 11, named Esc
// in the case list, makes the handler show the class line and ask again. For example, {11, 11, 1}
// gives three questions and ends in retry.
TEST(CriticalErrorHandler, AnswersAndTheEscLoop) {
    struct Case {
        const char* name;
        std::deque<int> answers;
        CriticalChoice result;
        int asks;
        bool restored;
    };
    const Case cases[] = {
        {"ignore", {0}, CriticalChoice::kIgnore, 1, false},
        {"retry", {1}, CriticalChoice::kRetry, 1, false},
        {"esc then retry", {11, 11, 1}, CriticalChoice::kRetry, 3, false},
        {"abort", {2}, CriticalChoice::kAbort, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Script and handler per case keeps events and leftover answers from carrying
        // over.
        Script s{c.answers, {}};
        CriticalErrorHandler h = s.handler();
        EXPECT_EQ(h.critical_error_handler(2, 0x0000), c.result);
        int asks = 0, class_lines = 0;
        for (const std::string& e : s.events) {
            if (e == kAsk) ++asks;
            // rfind from position 0 matches only lines that start with the class prefix.
            if (e.rfind("msg:  Class(", 0) == 0) ++class_lines;
        }
        EXPECT_EQ(asks, c.asks);
        EXPECT_EQ(class_lines, c.asks);  // the class line comes again with every question
        EXPECT_EQ(s.events.front(), "msg:DOS Error on drive A. (21-Drive not ready)\n");
        // Abort ends with a screen restore followed by the termination line on the console; ignore
        // and retry end by clearing the message window.
        if (c.restored) {
            ASSERT_GE(s.events.size(), 2u);
            EXPECT_EQ(s.events[s.events.size() - 2], "restore");
            EXPECT_EQ(s.events.back(), "con:Abort selection has terminated processing....\n");
        } else {
            EXPECT_EQ(s.events.back(), "clear");
        }
        EXPECT_TRUE(h.ran());
    }
}

// Version 210 selects the older layout, so drive B: appears as "Disk Drive B:". The handler keeps
// the word and AX of its last call. set_critical_handler(1) raises the install count at most to 1,
// even when called twice, and 2 brings it to 0, even when nothing was installed. hooked() is false
// before any call.
TEST(CriticalErrorHandler, RemembersTheLastErrorAndCountsInstalls) {
    Script s{{1}, {}};
    CriticalErrorHandler h = s.handler(210);
    EXPECT_FALSE(h.ran());
    h.critical_error_handler(0, 0x0101);
    EXPECT_EQ(h.last_error_word(), 0);
    EXPECT_EQ(h.last_ax(), 0x0101);
    EXPECT_EQ(s.events.front(),
              "msg:DOS I/O Error (0) on Disk Drive B:  "
              "(Writing to write protected disk )\n");

    EXPECT_FALSE(h.hooked());
    h.set_critical_handler(2);
    EXPECT_EQ(h.install_count(), 0);
    h.set_critical_handler(1);
    h.set_critical_handler(1);
    EXPECT_EQ(h.install_count(), 1);
    h.set_critical_handler(2);
    EXPECT_EQ(h.install_count(), 0);
    EXPECT_TRUE(h.hooked());  // the hook stays until the program ends
}

}  // namespace
}  // namespace zefra
