// What the tests with real peers (servers, devices) share: loopback ports and temporary
// folders. The peers themselves run as TestProcess (kxce_test_support).
#pragma once
#include <string>

// A loopback port of that socket type (SOCK_STREAM, SOCK_DGRAM) that was free a moment ago
// (bound and released; the kernel picks it). Another process may take it before it is used:
// a peer started on it must be started again on another when it cannot bind.
int FreeLoopbackPort(int type);

// A new empty temporary folder (under $TMPDIR), removed with everything in it by RemoveTree;
// empty when it cannot be made.
std::string MakeTempFolder(const std::string& prefix);
void RemoveTree(const std::string& path);
