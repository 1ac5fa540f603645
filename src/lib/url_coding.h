// URL coding in place, with '+' for a blank.
#pragma once

// Gives the number of sequences and plus signs decoded. A '%' that starts no sequence is dropped.
int UrlDecodeInPlace(char* text);
// Gives the number of characters encoded. The text needs room for three times its length, plus 1.
int UrlEncodeInPlace(char* text);
