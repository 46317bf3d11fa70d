// Salvage (test and extract --salvage): what became of each file of the
// list, said at the end of the run. A file is whole when every chunk of it
// came, each expanded cleanly, up to its entry's end, and its bytes add up to
// the size the list gives it; partial when its data is good only as far as
// some point (extract writes that much under its name plus ".partial");
// lost when nothing of it could be had.
#ifndef TAV_CLI_SALVAGE_H
#define TAV_CLI_SALVAGE_H

#include <cstdint>
#include <string>
#include <vector>

enum class Fate { kWhole, kPartial, kLost };

class SalvageReport {
public:
    // `shown`: the file's name or the path it was written to; `why`: for a
    // file lost, what became of it.
    void Note(const std::string& shown, Fate fate, uint64_t bytes, uint32_t size,
              const std::string& why = std::string());
    // A file partial or lost.
    bool AnythingLost() const;
    // One line a file, in the order of the list, then the counts; with
    // `damagedOnly` (-q), the lines of the files not whole alone.
    void Print(bool damagedOnly) const;

private:
    struct Noted {
        std::string shown;
        Fate fate;
        uint64_t bytes;
        uint32_t size;
        std::string why;
    };
    std::vector<Noted> files_;
};

#endif  // TAV_CLI_SALVAGE_H
