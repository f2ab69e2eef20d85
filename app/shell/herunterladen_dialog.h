// Saving what the pages offer: our own resources are fetched again through the scheme and written where
// the user chooses; the web view's other downloads ask for a place through the same save dialog (starting
// in the Downloads folder) and land there through herunterladen.h. Afterwards a print file (STL) offers to
// open it in the slicer (the default program for model/stl), every other file is shown in the file
// manager. Failures end in the alert "Die Datei ließ sich nicht sichern.". Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include "shell/schema.h"

namespace herunterladen {

// Saves the resource named by an app-scheme URL; dialogs over `ueber`.
void sichern(const std::string& uri, std::shared_ptr<const Schema> schema, Gtk::Window* ueber);

// Takes over a download the web view started: our own resources are cancelled and saved by `sichern`,
// every other one asks for its place.
void downloadUebernehmen(WebKitDownload* download, std::shared_ptr<const Schema> schema, Gtk::Window* ueber);

// The next step after a file was saved.
void nachSichern(const std::filesystem::path& datei, Gtk::Window* ueber);

// Shows a file in the file manager (org.freedesktop.FileManager1), else opens its folder with the program
// for folders; when neither is there, `gescheitert` is called (on the main loop, perhaps before this returns).
void imDateimanagerZeigen(const std::filesystem::path& datei, std::function<void()> gescheitert);
// The same; when it fails, an alert over `ueber` says so and where the file lies.
void imDateimanagerZeigen(const std::filesystem::path& datei, Gtk::Window* ueber);

// What the user reads when no file manager shows a file: a title and where the file lies.
std::pair<std::string, std::string> keinDateimanager(const std::filesystem::path& datei);

// The folder save dialogs start in: the user's Downloads folder, if the desktop names one.
std::optional<std::filesystem::path> downloadOrdner();

}  // namespace herunterladen
