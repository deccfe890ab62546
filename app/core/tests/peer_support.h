// What the tests with real peers (servers, devices) share: loopback ports and temporary
// folders. The peers themselves run as TestProcess (kxce_test_support).
#pragma once
#include <string>

#include "temp_folder.h"

// A loopback port of that socket type (SOCK_STREAM, SOCK_DGRAM) that was free a moment ago
// (bound and released; the kernel picks it). Another process may take it before it is used:
// a peer started on it must be started again on another when it cannot bind.
int FreeLoopbackPort(int type);

// Removes a folder of MakeTempFolder (temp_folder.h) with everything in it.
void RemoveTree(const std::string& path);
