// tovsign: signs a file for the update service with a DSA private key (PKCS#8 DER), or prints
// the key file the build reads. A test tool: with the repository's test key, what it signs is
// trusted only by test builds.
//
//   tovsign key <private.der>                       the p/q/g/y key file on standard output
//   tovsign binary|text <private.der> <in> <out>    <in> signed in that format, written to <out>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/updatesvc/support/TestSigner.h"

int main(int argc, char** argv) {
    using updsvc::test::TestSigner;
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "key" && argc == 3) {
            std::cout << TestSigner(argv[2]).KeyFileText();
            return 0;
        }
        if ((mode == "binary" || mode == "text") && argc == 5) {
            TestSigner signer(argv[2]);
            std::ifstream in(argv[3], std::ios::binary);
            if (!in) throw std::runtime_error(std::string("cannot read ") + argv[3]);
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string signedFile = mode == "binary" ? signer.SignBinary(content) : signer.SignText(content);
            std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
            out << signedFile;
            if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[4]);
            return 0;
        }
        std::cerr << "usage: tovsign key <private.der>\n"
                     "       tovsign binary|text <private.der> <in> <out>\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tovsign: " << e.what() << "\n";
        return 1;
    }
}
