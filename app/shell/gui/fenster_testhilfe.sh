# Helpers of the window tests that drive a program from outside (sourced by the *_test.sh under unter_xvfb.sh):
# a shown window found by its title, and what a person types into a window.

# The id of the first shown window whose title matches the pattern $1; nothing when none is shown.
fenster() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

# tastatur FENSTER EINGABE...: makes the window with the id FENSTER the focused one and waits until the X server
# has given it the focus, then runs `xdotool EINGABE...` ("key --clearmodifiers Return"), which must name no
# window. Without one, xdotool hands every press and release to the X server's test extension, which delivers
# it to whatever has the focus then. Named a window (also the one a `search` before it in the same command
# found), xdotool sends to it directly once it has lost the focus: the release of a key that closed it would go
# to a window that is gone (X error BadWindow, the command fails). Status 1 when the window is not there or did
# not take the focus, else that of the command.
tastatur() {
  local id=$1
  shift
  [ -n "$id" ] || return 1
  xdotool windowfocus --sync "$id" 2>/dev/null || return 1
  [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$id" ] || return 1
  xdotool "$@"
}
