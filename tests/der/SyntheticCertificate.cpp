// SPDX-License-Identifier: Apache-2.0
#include "SyntheticCertificate.h"

#include "DerBuild.h"

const TBytes SYNTHETIC_ISSUER = Hex("30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74");

TBytes SyntheticCertificate(const TSyntheticOptions& options)
{
    const TBytes algorithm = Hex("30 0A 06 08 2A 86 48 CE 3D 04 03 02");
    const TBytes validity = Tlv(0x30,
                                Cat({Tlv(0x17, Hex("32 33 30 31 30 31 30 30 30 30 30 30 5A")),
                                     Tlv(0x17, Hex("32 34 30 31 30 31 30 30 30 30 30 30 5A"))}));
    const TBytes subject = Hex("30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 55 73 65 72");
    const TBytes publicKey = Tlv(0x30, Cat({Hex("30 09 06 07 2A 86 48 CE 3D 02 01"), Hex("03 03 00 04 01")}));
    // The [0] version field appears only for version 3. The fields follow TBSCertificate order:
    // serial, algorithm, issuer, validity, subject, key info.
    TBytes tbs = Cat({options.version3 ? Hex("A0 03 02 01 02") : TBytes{}, Hex("02 01 01"), algorithm, SYNTHETIC_ISSUER,
                      validity, subject, publicKey});
    if (options.uniqueIds)
        tbs = Cat({tbs, Hex("81 02 00 AA"), Hex("82 02 00 BB")});
    if (!options.extensions.empty()) {
        TBytes list;
        for (const TBytes& extension : options.extensions)
            list = Cat({list, extension});
        // The extensions are joined, wrapped in a SEQUENCE and then in [3].
        tbs = Cat({tbs, Tlv(0xA3, Tlv(0x30, list))});
    }
    // A Certificate of the TBSCertificate, the algorithm again and a short BIT STRING in the
    // signature's place.
    return Tlv(0x30, Cat({Tlv(0x30, tbs), algorithm, Hex("03 03 00 AB CD")}));
}
