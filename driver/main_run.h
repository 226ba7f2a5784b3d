// The main run: passes over the comma-separated source specifications, the
// disks of each, the files the scan delivers, and for each file the steps
// before and after its transfer.
#pragma once

#include <string>

#include "archive/command_step.h"
#include "archive/descriptions.h"
#include "archive/zip_members.h"
#include "archive/zip_work.h"
#include "copy/copy_engine.h"
#include "copy/existing_target.h"
#include "copy/fill_list.h"
#include "disk/erase.h"
#include "disk/format.h"
#include "disk/mount.h"
#include "disk/sync_delete.h"
#include "disk/target_dir.h"
#include "driver/file_job.h"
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
        kSpecDone,      // the specification ran to its end (any other end cuts a pass short)
    };

    // One pass; true when a /TF test pass is to be followed by the real one.
    bool pass();
    Flow specification(std::string item, bool more_specs);
    Flow resolve_target();
    Flow files();
    bool take_from_fill(FileJob& job);
    // After the whole pass: a complete test pass asks whether to do it for
    // real; one cut short says so and stays a test.
    bool end_of_test_pass(bool cut_short);
    void test_pass_cut_short();
    void restart_for_real();

    // /DY: the source read, and the target directories it lacks removed.
    Flow sync_start();

    // The file step and what follows it.
    Flow file_step(FileJob& job);
    Flow candidate_step(FileJob& job);
    // /IZ: opens an archive the scan delivered and puts its next member
    // matching the pattern in the job's entry; kAfterFile when there is none.
    Flow zip_member_step(FileJob& job);
    void close_zip();
    Flow command_step(FileJob& job);
    std::string target_name_in(const FileJob& job, const std::string& dir);
    std::string split_input_name(FileJob& job);
    void show_file_on_panel(const FileJob& job);
    Flow stop_conditions(const FileJob& job);
    Flow copy_onto_itself(FileJob& job, const std::optional<platform::FoundEntry>& target);
    Flow pause_question(FileJob& job);
    void after_file(FileJob& job);

    // The transfer of one file.
    Flow transfer(FileJob& job);
    Flow room_on_target(FileJob& job);
    std::uint64_t target_free_bytes(const FileJob& job);
    Flow split_room(FileJob& job, std::uint64_t& room, bool& split_mode_set);
    bool part_target(FileJob& job, const std::string& part_path);
    void start_activity_line(const FileJob& job);
    Flow move_by_rename(FileJob& job, bool& renamed);
    bool links_stay_links(char target_drive) const;
    Flow copy_link(FileJob& job);
    Flow copy(FileJob& job);
    CopyResult copy_member(FileJob& job, std::string& source);
    Flow after_good_copy(FileJob& job, bool source_gone);
    // `kept_source`: a move that left its source in place (a member its
    // archive kept, a source changed while it was copied).
    void result_line(FileJob& job, bool kept_source = false);
    bool source_changed_since_copy(const FileJob& job);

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
    FillList fill_;
    TargetDirs dirs_;
    DiskFormatter formatter_;
    DriveEraser eraser_;
    DiskMounter mounter_;
    SyncDeleter sync_;
    bool sync_stopped_ = false;  // Esc stopped a synchronisation: the run ends
    ZipMembers zip_;
    ZipWork zip_work_;
    CommandStep command_step_;
};

}  // namespace zefra
