/*
 * Turns JSON replies about exports into plain structs, one static read for each struct. Nested
 * objects go through the read of their own type, so reading a backup folder also reads its files
 * and its last run. Values are passed on as they come: sizes, counts and time texts get no range
 * or format check here.
 */
#include "VeltoKit/setup/BackupView.h"

#include "Platform/foundation/Json.h"

namespace velto::kit::setup {

using platform::json::Obj;
using Texts = std::vector<std::string>;
using Counts = std::map<std::string, int64_t>;

BackupFile BackupFile::read(const Obj& o) {
    return BackupFile{o.required<std::string>("name"), o.required<int64_t>("size"), o.required<std::string>("at"),
                      o.required<bool>("nightly")};
}

BackupView::Last BackupView::Last::read(const Obj& o) {
    return Last{o.required<std::string>("at"), o.required<std::string>("name"), o.required<bool>("ok"),
                o.required<std::string>("detail")};
}

BackupView BackupView::read(const Obj& o) {
    // The values are matched to the struct's fields by position, not by name. Two neighbours of
    // one type, such as nightly and includeProjects, would swap without a compile error, so a
    // field moved in the struct must move here too.
    return BackupView{o.required<std::string>("folder"),
                      o.required<int64_t>("keep"),
                      o.required<bool>("nightly"),
                      o.required<bool>("includeProjects"),
                      o.required<std::string>("homeFolder"),
                      o.optional<Last>("last"),
                      o.required<std::vector<BackupFile>>("files"),
                      o.required<Texts>("included"),
                      o.required<Texts>("leftOut"),
                      o.required<bool>("ready"),
                      o.optional<std::string>("why")};
}

BackupExported BackupExported::read(const Obj& o) {
    return BackupExported{o.required<std::string>("detail"), o.required<std::string>("archive"),
                          o.required<int64_t>("size")};
}

BackupImported::Home BackupImported::Home::read(const Obj& o) {
    return Home{o.required<bool>("included"), o.required<Texts>("parts"), o.required<bool>("projects")};
}

BackupImported BackupImported::read(const Obj& o) {
    // Positional as well: projects, kept and photos are three int64_t in a row, and only their
    // order tells them apart.
    return BackupImported{o.required<std::string>("state"),      o.required<std::string>("detail"),
                          o.required<Texts>("lines"),            o.required<bool>("replaces"),
                          o.required<int64_t>("archiveFormat"),  o.required<Counts>("counts"),
                          o.required<Counts>("current"),         o.required<std::string>("madeAt"),
                          o.required<int64_t>("size"),           o.required<Home>("home"),
                          o.required<int64_t>("projects"),       o.required<int64_t>("kept"),
                          o.required<int64_t>("photos"),         o.optional<std::string>("safetyCopy"),
                          o.required<bool>("restarts")};
}

}  // namespace velto::kit::setup
