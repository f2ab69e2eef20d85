// Who, besides the user, stands behind an owner or a group of a file: root and the user are trusted. In a
// user namespace that maps only some users (as sandboxes make them), a file of an owner outside shows as the
// overflow user ("nobody"); such a namespace is made to hide the host's system files, so that owner is taken
// for root. Any thread.
#pragma once

#include <sys/types.h>

namespace plattform {

// The user, root, or the overflow user of a user namespace that leaves it unmapped.
bool vertrauterBesitzer(uid_t besitzer);

// Whether no user but the user and root is in the group: neither listed as its member nor having it as
// their primary group, as the system's user and group databases say. False when that cannot be told (the
// group unknown, a member's name unknown, a database that cannot be read through).
bool gruppeOhneAndere(gid_t gruppe);

}  // namespace plattform
