// What kind of image the run has, and which ways of taking it the firmware offers.
#pragma once

struct ImageFlags {
    bool secureImage;
    bool ecSection;    // an EC section that is not empty
    bool meOnly;       // a secure image with an ME section and an empty BIOS section
    bool efiDriverTag; // the image names the driver that packed it
    bool biosOnly;     // as large as the BIOS region
    bool hdrImage;
    bool hdrTrimmed;        // extra data stands behind the HDR trailer
    bool secureUpdateReady; // the firmware takes a capsule, and then nothing but signed images
    bool oemSecurePlatform;
};

inline ImageFlags g_ImageFlags;

// clang-format off
inline bool IsSecureImage()           { return g_ImageFlags.secureImage; }
inline bool IsSecureUpdateReady()     { return g_ImageFlags.secureUpdateReady; }
inline bool IsSecureImageAndReady()   { return IsSecureImage() && IsSecureUpdateReady(); }
inline bool IsEcImageInSecureImage()  { return g_ImageFlags.ecSection; }
inline bool IsMeOnlyImage()           { return g_ImageFlags.meOnly; }
inline bool IsBiosOnlyImage()         { return g_ImageFlags.biosOnly; }
inline bool IsHdrBiosImage()          { return g_ImageFlags.hdrImage; }
inline bool IsHdrImageTrimmed()       { return g_ImageFlags.hdrTrimmed; }
inline bool IsOemSecurePlatform()     { return g_ImageFlags.oemSecurePlatform; }
inline bool IsTrimmedOemSecureImage() { return IsHdrImageTrimmed() && IsOemSecurePlatform(); }

inline void SetSecureUpdateReady(bool ready)      { g_ImageFlags.secureUpdateReady = ready; }
inline void SetEcImageInSecureImage(bool present) { g_ImageFlags.ecSection = present; }
inline void SetOemSecurePlatform(bool supported)  { g_ImageFlags.oemSecurePlatform = supported; }
// clang-format on
