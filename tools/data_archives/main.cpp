// skt_data_archives dbase|aig <plain.txt> <archive.zip>
//
// Reads sections in plain text ("[section/item]" headers, then one item a
// line as attribute=value|attribute=value) and writes the archive the update
// server serves: the XML text with every code stored scrambled, as one entry.
// Samples: sample_dbase.txt and sample_aig.txt beside this file.
#include "common/utf.h"
#include "support/data_files.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "dbase" && std::string(argv[1]) != "aig")) {
        std::cerr << "usage: skt_data_archives dbase|aig <plain.txt> <archive.zip>\n";
        return 2;
    }
    try {
        std::ifstream in(skt::gf_pathFromUtf8(argv[2]), std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[2] << '\n';
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        const bool dbase = std::string(argv[1]) == "dbase";
        skt::test::writeDataZip(skt::gf_pathFromUtf8(argv[3]), skt::test::parseSectionsText(text.str()),
                                dbase ? "dbase.xml" : "AIG-regcodes.xml");
    } catch (const std::exception& error) {
        std::cerr << argv[2] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
