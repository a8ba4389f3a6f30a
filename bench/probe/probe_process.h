#pragma once

// What both window probes do with the program they measure: start it on their X server, end
// it, read its /proc figures, and reduce samples.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using ProbeClock = std::chrono::steady_clock;

double MsBetween(ProbeClock::time_point from, ProbeClock::time_point to);
// -1 for no samples.
double Median(std::vector<double> v);

// Starts the program on `display` with its output thrown away. Everything it starts inherits
// this probe's marker, so that what it leaves behind can be counted.
pid_t Spawn(const std::string& program, const std::string& display);
// Waits up to `grace` for the process to end by itself, then kills it; reaps it either way.
void EndProcess(pid_t pid, ProbeClock::duration grace);
// Processes still running that carry this probe's marker.
int ProcessesLeftBehind();

// A numeric field of a /proc status file ("VmHWM" in kB, say); -1 when missing.
long long StatusField(const std::string& path, const std::string& key);
// Peak resident memory of the process so far, in MB; negative when unknown.
double PeakResidentMb(pid_t pid);
