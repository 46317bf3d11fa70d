# bash completion for tavpkg: the commands, each command's options, the
# values an option takes, and files for the operands.       -*- shell-script -*-

_tavpkg()
{
    local cur prev words cword split
    _init_completion -s || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'list info test extract create implode explode
            mount unmount help --help --version
            scan' -- "$cur"))
        return
    fi

    # Each command's options, as `tavpkg COMMAND --help` lists them; the value
    # of --overwrite is written after '='.
    local options
    case ${words[1]} in
        list) options='--json --filter --encoding' ;;
        info) options='--json --encoding' ;;
        test) options='-q --json --filter --encoding --salvage' ;;
        extract)
            options='-C --overwrite= --yes -q --json --filter --encoding
                --pipe --lowercase --salvage'
            ;;
        create) options='--short-names --disk-size --stored --force -j' ;;
        implode) options='--ascii --dict' ;;
        explode) options='' ;;
        mount) options='--lowercase --salvage -f -o --encoding' ;;
        unmount) options='' ;;
        scan) options='--json --extract' ;;
        *) return ;;
    esac
    # The fixity records of test and extract.
    case ${words[1]} in
        test | extract) options+=' --hash --manifest --dfxml' ;;
    esac

    case $prev in
        -C | --extract)
            _filedir -d
            return
            ;;
        --overwrite)
            COMPREPLY=($(compgen -W 'ask always never' -- "$cur"))
            return
            ;;
        --disk-size)
            COMPREPLY=($(compgen -W '360K 720K 1.2M 1.44M 2.88M' -- "$cur"))
            return
            ;;
        --dict)
            COMPREPLY=($(compgen -W '1024 2048 4096' -- "$cur"))
            return
            ;;
        --encoding)
            # The code pages of MS-DOS and Windows; iconv knows more.
            COMPREPLY=($(compgen -W '1252 437 850 852 855 857 860 861 862 863
                865 866 869 874 932 936 949 950 1250 1251 1253 1254 1255 1256
                1257 1258' -- "$cur"))
            return
            ;;
        --filter)
            # A pattern of the package's names: nothing here to offer.
            return
            ;;
        -o)
            # FUSE's mount options, of which these are the common ones.
            COMPREPLY=($(compgen -W 'allow_other allow_root' -- "$cur"))
            return
            ;;
        --hash)
            COMPREPLY=($(compgen -W 'sha256 sha1 md5' -- "$cur"))
            return
            ;;
        --manifest | --dfxml)
            _filedir
            return
            ;;
    esac
    $split && return

    # After "--" every word is an operand.
    local i
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && break
    done
    if ((i == cword)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # Packages, volumes, disk images (raw, ImageDisk .imd, Teledisk .td0)
    # and the files to pack; the implode filters read standard input only;
    # a mount point is a directory.
    case ${words[1]} in
        implode | explode) ;;
        unmount) _filedir -d ;;
        *) _filedir ;;
    esac
} &&
    complete -F _tavpkg tavpkg

# ex: filetype=sh
