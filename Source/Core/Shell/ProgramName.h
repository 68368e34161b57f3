// The name of the program the engine runs in. The engine uses it wherever
// the program shows itself or keeps something: the window's title, the save
// and cache folders, the settings' environment variables, the web view's
// script world and its temporary folder, and the messages of the command
// line. The program gives its name once, first thing in main, before the
// engine reads any of them; a program that never does is "Pelvane".
#pragma once

namespace Pelvane
{

// title: the name as the player reads it ("Pelvane"). Letters, digits, '-'
// and '_' only, at most 63 characters; anything else leaves the name as it
// was, since it ends up in paths and in variable names.
bool SetProgramName(const char* title);

// "Pelvane": the window's title.
const char* ProgramTitle();
// "pelvane": the folders and the command line.
const char* ProgramId();
// "PELVANE_": what every settings variable starts with.
const char* ProgramEnvironmentPrefix();

} // namespace Pelvane
