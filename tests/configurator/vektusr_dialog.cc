// A VektUsr.Dll made of the connection dialog alone, for the configurator's window tests: the
// dialog's library is taken in whole, exactly as the stand-in's own VektUsr.Dll takes it.
