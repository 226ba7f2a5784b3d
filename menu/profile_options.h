// From the option screens' working profile to a run: the one place where
// the menus set options. Every field goes through the switch parser's own
// rows and value readers, as the switch it stands for, so the menus set
// exactly what the command line would and refuse what it would refuse.
#pragma once

#include <string>

#include "menu/profiles.h"
#include "options/copy_options.h"
#include "options/switches.h"

namespace zefra {

// The two specifications the profile names.
struct ProfileSpecs {
    std::string source_spec;
    std::string target_spec;
};

// Sets options from the profile over what the command line and the ZEFRA
// variable set, then makes the parser's final checks. Returns 0, or 2 after
// the message of the first refused value or combination (through the
// context); options may then be partly set.
int apply_profile(const ProfileRecord& profile, CopyOptions& options, SwitchContext& context,
                  ProfileSpecs& specs);

}  // namespace zefra
