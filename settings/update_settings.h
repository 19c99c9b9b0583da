#pragma once
// Connects the update operations of common/downloads.h to the settings they
// read and save: UPDATE_SERVER, MSFS_2020, MYSIMADDON24_VERSION,
// PROGRAM_INSTALL_PATH, and the program's folder names.
namespace skt {

// Once at process start, before the start-up runs the updates.
void gf_installUpdateSettings();

}  // namespace skt
