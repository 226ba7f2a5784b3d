// The main run: passes over the comma-separated source specifications, the
// disks of each, the files the scan delivers, and for each file the steps
// before and after its transfer.
#pragma once

#include <string>

#include "archive/descriptions.h"
#include "copy/copy_engine.h"
#include "copy/existing_target.h"
#include "disk/erase.h"
#include "disk/format.h"
#include "disk/mount.h"
#include "disk/target_dir.h"
#include "driver/program.h"
#include "driver/run_state.h"
#include "select/drives.h"
#include "select/list_file.h"
#include "select/scan.h"
#include "select/selection.h"
#include "select/spec.h"

namespace zefra {

class MainRun {
  public:
    explicit MainRun(Program& p);
    MainRun(const MainRun&) = delete;
    MainRun& operator=(const MainRun&) = delete;

    // Runs every pass and ends the program through the run ending.
    [[noreturn]] void run();

  private:
    // Where a step of the run continues.
    enum class Flow {
        kNextFile,      // ask the scan for the next file
        kAfterFile,     // the after-file step of the current file
        kEndSpec,       // the end of the current specification
        kEnding,        // the run ending
        kCommandError,  // the command-error exit
        kRetryTarget,   // a new disk: the file starts again at the existing-target step
    };

    // One pass; true when a /TF test pass is to be followed by the real one.
    bool pass();
    Flow specification(std::string item, bool more_specs);
    Flow resolve_target();
    Flow files();
    bool end_of_specification();
    void restart_for_real();

    // The file step and what follows it.
    Flow file_step();
    std::string target_name_in(const std::string& dir);
    void show_file_on_panel();
    Flow stop_conditions();
    Flow copy_onto_itself();
    Flow pause_question();
    void after_file();

    // The transfer of one file.
    Flow transfer();
    Flow room_on_target();
    void start_activity_line();
    Flow move_by_rename(bool& renamed);
    bool links_stay_links(char target_drive) const;
    Flow copy_link();
    Flow copy();
    Flow after_good_copy(bool source_gone);
    // `kept_source`: a move that left its source in place.
    void result_line(bool kept_source = false);
    bool source_changed_since_copy();

    // Volume label check of the target disk.
    Flow volume_check();
    void erase_target(char drive, bool compare_source);
    std::string read_volume_label(char drive);
    void unavailable(const char* what);

    Program& p_;
    CopyOptions& opt_;
    RunState run_;
    DriveProbe drives_;
    SpecResolver resolver_;
    Scanner scanner_;
    Selector selector_;
    ListReader list_;
    Descriptions descriptions_;
    CopyEngine engine_;
    ExistingTargets targets_;
    TargetDirs dirs_;
    DiskFormatter formatter_;
    DriveEraser eraser_;
    DiskMounter mounter_;
    int save_dups_ = 0;  // 2 when S was answered for the current file
};

}  // namespace zefra
