#pragma once
// A private home for one test process: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR point into a fresh temporary folder that is removed when the process ends, so
// tests run in parallel and never touch the user's files. The child of a death test (a new start of
// the test binary) works in its parent's folders and leaves their removal to the parent.
#include <string>

namespace qztest {

// Sets up the private folders; called once by the test mains, after InitGoogleTest and before any
// test runs.
void SetUpPrivateHome();
// Applies "NAME=value" lines (the test binary's built-in environment) that the caller has not
// set already.
void ApplyEnvironment(const char* lines);
// Removes the private folders this process made (unless QUILLOMATICS_KEEP_TEST_HOME=1).
void TearDownPrivateHome();

// The private temporary root of this process ("" before SetUpPrivateHome).
const std::string& PrivateRoot();

// A new empty folder below the private root, for one test's files.
std::string MakeTempDir(const std::string& hint = "t");

// Folder of the test sources (fixtures live beside the tests).
std::string SourceDir();

}  // namespace qztest
