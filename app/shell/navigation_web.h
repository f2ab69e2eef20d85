// The main web view's navigation, new-window and download handling: connects the decisions of
// navigation.h to the view, carries them out (open outside, load, save, hand over to the Pro window) and
// takes over the downloads of the view's network session. Main thread only.
#pragma once

#include <glib.h>

class Steuerung;

// Answers the handler it connected to the view's network session, which the controller disconnects when it
// ends.
gulong navigationVerbinden(Steuerung& steuerung);
