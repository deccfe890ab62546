// Paths of the source and build trees' files for tests and benchmarks. Their path definitions
// (kx_path_definitions) expand to these calls, so that no compiled file holds the tree's place and
// a clone at another path reuses the compiler cache; the two roots live in tree_paths.cpp alone.
// Not string literals: join with std::string or std::filesystem::path.
#pragma once

namespace kx::tree {

// `relative` below the source root ("" the root itself); the text lives as long as the program.
const char* SourcePath(const char* relative);
// The same below the build root.
const char* BuildPath(const char* relative);

}  // namespace kx::tree
