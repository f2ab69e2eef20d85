// The content types of the files the services hand out, by file-name extension (lower case, without the
// dot): the one table for the URL scheme's files and the lab's pages, scripts and sheets. Pure.
#pragma once

#include <optional>
#include <string_view>

// The complete Content-Type value; nothing for an extension the table does not know.
std::optional<std::string_view> inhaltsart(std::string_view endung);

// The Content-Type of a file by the extension of its name (the text after the last "." of its last path
// part, in any case): the table's value, else "application/octet-stream" (bytes, handed on as they are).
std::string_view dateiart(std::string_view datei);
