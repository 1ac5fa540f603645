// The help text.
#pragma once

// Waits for a key after each page.
void DisplayUsage();
