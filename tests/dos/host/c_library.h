// Put in front of the DOS layer's sources: sends their calls of the C library to c_library.cpp.
// The simulator, which is in the same program, keeps the real functions.
#pragma once

#pragma redefine_extname access DosAccess
#pragma redefine_extname fopen DosFopen
#pragma redefine_extname getcwd DosGetcwd
#pragma redefine_extname mkdir DosMkdir
#pragma redefine_extname rename DosRename
#pragma redefine_extname stat DosStat
#pragma redefine_extname system DosSystem
#pragma redefine_extname time DosTime
#pragma redefine_extname unlink DosUnlink
