// DES against published known answers.
#include "CommFunc/des.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using Block = std::array<uint8_t, kDesBlockSize>;

Block BlockOf(uint64_t value)
{
    Block block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return block;
}

// NBS Special Publication 500-20: the first vector of each permutation test, and the 19 that
// together reach every S-box entry.
TEST(Des, KnownAnswersHoldInBothDirections)
{
    const struct {
        uint64_t key, plain, cipher;
    } vectors[] = {
        {0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900},
        {0x8001010101010101, 0x0000000000000000, 0x95A8D72813DAA94D},
        {0x1046913489980131, 0x0000000000000000, 0x88D55E54F54C97B4},
        {0x7CA110454A1A6E57, 0x01A1D6D039776742, 0x690F5B0D9A26939B},
        {0x0131D9619DC1376E, 0x5CD54CA83DEF57DA, 0x7A389D10354BD271},
        {0x07A1133E4A0B2686, 0x0248D43806F67172, 0x868EBB51CAB4599A},
        {0x3849674C2602319E, 0x51454B582DDF440A, 0x7178876E01F19B2A},
        {0x04B915BA43FEB5B6, 0x42FD443059577FA2, 0xAF37FB421F8C4095},
        {0x0113B970FD34F2CE, 0x059B5E0851CF143A, 0x86A560F10EC6D85B},
        {0x0170F175468FB5E6, 0x0756D8E0774761D2, 0x0CD3DA020021DC09},
        {0x43297FAD38E373FE, 0x762514B829BF486A, 0xEA676B2CB7DB2B7A},
        {0x07A7137045DA2A16, 0x3BDD119049372802, 0xDFD64A815CAF1A0F},
        {0x04689104C2FD3B2F, 0x26955F6835AF609A, 0x5C513C9C4886C088},
        {0x37D06BB516CB7546, 0x164D5E404F275232, 0x0A2AEEAE3FF4AB77},
        {0x1F08260D1AC2465E, 0x6B056E18759F5CCA, 0xEF1BF03E5DFA575A},
        {0x584023641ABA6176, 0x004BD6EF09176062, 0x88BF0DB6D70DEE56},
        {0x025816164629B007, 0x480D39006EE762F2, 0xA1F9915541020B56},
        {0x49793EBC79B3258F, 0x437540C8698F3CFA, 0x6FBF1CAFCFFD0556},
        {0x4FB05E1515AB73A7, 0x072D43A077075292, 0x2F22E49BAB7CA1AC},
        {0x49E95D6D4CA229BF, 0x02FE55778117F12A, 0x5A6B612CC26CCE4A},
        {0x018310DC409B26D6, 0x1D9D5C5018F728C2, 0x5F4C038ED12B2E41},
        {0x1C587F1C13924FEF, 0x305532286D6F295A, 0x63FAC0D034D9F793},
    };
    for (const auto& known : vectors) {
        Block block = BlockOf(known.plain);
        DesCryptBlock(DES_ENCRYPT, BlockOf(known.key), block, block);
        EXPECT_EQ(block, BlockOf(known.cipher));
        DesCryptBlock(DesMode{2}, BlockOf(known.key), block, block);
        EXPECT_EQ(block, BlockOf(known.plain));
    }
}

// The expected block is that of "openssl enc -des-ede".
TEST(Des, TripleDesUsesBothKeys)
{
    const uint8_t key[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                           0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    Block block = BlockOf(0x4E6F772069732074);
    TripleDesCryptBlock(DES_ENCRYPT, key, block, block);
    EXPECT_EQ(block, BlockOf(0xD80A0D8B2BAE5E4E));
    TripleDesCryptBlock(DES_DECRYPT, key, block, block);
    EXPECT_EQ(block, BlockOf(0x4E6F772069732074));
}

// The CBC example of FIPS 81.
TEST(Des, MacIsTheLastBlockOfTheChain)
{
    const Block key = BlockOf(0x0123456789ABCDEF);
    const Block initial = BlockOf(0x1234567890ABCDEF);
    Block mac{};
    EXPECT_TRUE(DesCbcMac(key, initial, AsBytes("Now is the time for all "), mac));
    EXPECT_EQ(mac, BlockOf(0x683788499A7C05F6));
    EXPECT_TRUE(DesCbcMac(key, initial, {}, mac));
    EXPECT_EQ(mac, initial);
    EXPECT_FALSE(DesCbcMac(key, initial, AsBytes("twelve bytes"), mac));
    EXPECT_EQ(mac, initial);
}

// A key is weak or semi-weak when each half of its schedule is constant or alternates. Such keys
// are among those whose even and odd bytes repeat, and each is undone by one of its kind.
TEST(Des, WeakKeysAreThoseThatAnotherEncryptionUndoes)
{
    const uint8_t front[] = {0x01, 0x1F, 0xE0, 0xFE};
    const uint8_t back[] = {0x01, 0x0E, 0xF1, 0xFE};
    const auto keyOf = [&](int a, int b) {
        return Block{front[a], front[b], front[a], front[b], back[a], back[b], back[a], back[b]};
    };
    for (int i = 0; i < 16; ++i) {
        Block block = BlockOf(0x1122334455667788);
        DesCryptBlock(DES_ENCRYPT, keyOf(i / 4, i % 4), block, block);
        DesCryptBlock(DES_ENCRYPT, keyOf(i % 4, i / 4), block, block);
        EXPECT_EQ(block, BlockOf(0x1122334455667788));
        EXPECT_TRUE(IsDesWeakKey(keyOf(i / 4, i % 4).data())) << i;
    }
    EXPECT_FALSE(IsDesWeakKey(BlockOf(0).data()));
    EXPECT_FALSE(IsDesWeakKey(nullptr));
}

TEST(Des, ParityIsSetInTheLowBit)
{
    Block key = BlockOf(0x0001020380FEFF07);
    EXPECT_FALSE(IsDesKeyParityOdd(key.data()));
    SetDesKeyParity(key.data());
    EXPECT_EQ(key, BlockOf(0x0101020280FEFE07));
    EXPECT_TRUE(IsDesKeyParityOdd(key.data()));
    SetDesKeyParity(nullptr);
    EXPECT_FALSE(IsDesKeyParityOdd(nullptr));
}

} // namespace
