// Where window mode shows the console's messages and activity lines: the
// screen layer implements it, so the console writes there without knowing
// windows.
#pragma once

#include <string_view>

namespace zefra {

class MessageScreen {
  public:
    // show_msg: the message box.
    virtual void message(std::string_view text) = 0;
    // report_line: the activity list, in the highlight colour when asked.
    virtual void activity(std::string_view text, bool highlight) = 0;
    // After a question: the message box emptied.
    virtual void clear_messages() = 0;

  protected:
    ~MessageScreen() = default;
};

}  // namespace zefra
