#!/usr/bin/env bash
# Installs what is needed, builds, and starts the desktop program (or, with no display, the
# browser preview on a loopback address).
source "$(dirname "$0")/commun.sh"

installer_paquets
installer_modules_npm
construire

if affichage_present; then
  etape "Starting KORVEL Pécule Pro"
  exec "$CONSTRUCTION/korvel-pecule"
fi

PORT_APERCU="${PORT_APERCU:-4173}"
cat <<MSG

No graphical display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the desktop window
cannot open. The same interface is served for a browser instead:

    http://127.0.0.1:$PORT_APERCU/

Open that address in a browser on this machine (files are downloaded instead of saved, and the
Wi-Fi sharing switch explains itself). Stop with Ctrl+C.
MSG
cd "$RACINE/ui"
exec npx vite preview --host 127.0.0.1 --port "$PORT_APERCU" --strictPort
