// The user's preferred language as the desktop reports it: the first entry of LANGUAGE, else LC_ALL,
// LC_MESSAGES, LANG. "C", "POSIX" or nothing is an empty list. Pure apart from reading the environment.
#pragma once

#include <functional>
#include <string>

// `umgebung` reads one variable (nullptr when unset); the answer is "" for the empty list.
std::string ersteSprache(const std::function<const char*(const char*)>& umgebung);
std::string ersteSprache();

// German when the first preferred language begins with "de" (case-sensitive), or when there is none.
bool deutschGewuenscht(const std::string& ersteSprache);

