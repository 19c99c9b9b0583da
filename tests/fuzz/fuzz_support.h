#pragma once
// What the fuzz targets share: a private program folder that is the working
// folder of the whole process (the readers' paths are relative to it) and is
// emptied between inputs, the cut of one input into the several files a
// reader takes, the check that nothing was written outside the program
// folder, and the one way a target reports a broken invariant.
//
// A target's input may hold several files, cut at kPieceSeparator lines, so
// that a seed stays a readable text file: "file one\n--8<--\nfile two".
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skt::fuzz {

inline constexpr std::string_view kPieceSeparator = "\n--8<--\n";

// The program folder (made, and made the working folder, at the first call).
const std::filesystem::path& programFolder();
// Removes everything below the program folder.
void clearProgramFolder();

std::string_view inputText(const std::uint8_t* data, std::size_t size);
// The input cut at the separators into exactly count pieces: the last piece
// keeps any further separators, missing pieces are empty.
std::vector<std::string_view> inputPieces(std::string_view input, std::size_t count);

// Writes the bytes as they are; creates the folders. Relative paths are in
// the program folder.
void writeInputFile(const std::filesystem::path& path, std::string_view bytes);
std::string readWholeFile(const std::filesystem::path& path);

// Aborts with the reason (libFuzzer keeps the input as a crash).
[[noreturn]] void fail(std::string_view invariant, std::string_view detail = {});
// Fails when the folder holding the program folder holds anything else.
void checkNothingWrittenOutside();

// Runs the body; the program's own errors (UserErrorException,
// SysErrorException), which the program reports as it does for any bad
// file, end the input quietly; anything else escapes and is a finding.
template <class Body>
void runExpectingProgramErrors(Body&& body);

bool isProgramError(const std::exception& error);

// The tests' small aircraft database (support/data_files.h) read into the
// tables, for readers that check models and airlines against it.
void loadSampleDbase();

template <class Body>
void runExpectingProgramErrors(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        if (!isProgramError(error)) throw;
    }
}

}  // namespace skt::fuzz

#define SKT_FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) ::skt::fuzz::fail(#condition); \
    } while (false)
