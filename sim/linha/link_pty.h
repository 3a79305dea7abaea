// The link that names a device's pty (DEV_DIR/COM3, DIR/dev/ttyACM0), held
// by the satsim that made it: a lock file beside it (".<name>.satsim") stays
// locked while that satsim runs, so a second one started on the same link
// refuses instead of taking it over.
#pragma once

#include <string>

namespace satsim {

struct LinkPty {
  std::string caminho;
  std::string alvo;
  int trava = -1;  // the lock file, locked
  bool feito = false;
};

// Makes `caminho` a symbolic link to `alvo`, replacing a link that a satsim
// no longer running left behind (this user's, to a pty). False with the
// reason in *erro when a live satsim holds it or anything else is there (a
// file, or a link such as udev's to a real device), which stays untouched.
// The lock file is opened without following links and must be a regular
// file of this user's.
bool CriaLinkPty(const std::string& caminho, const std::string& alvo,
                 LinkPty* link, std::string* erro);

// Removes the link if it still points to its pty, and the lock file.
void RemoveLinkPty(LinkPty* link);

}  // namespace satsim
