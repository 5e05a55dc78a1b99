// VektUsr.Dll: everything it exports comes from the static library tmx_connection_dialog, which
// its builds take in whole; this file only gives the library target a source of its own.
