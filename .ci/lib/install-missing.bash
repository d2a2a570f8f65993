# Sourced by the CI scripts: installs the Debian packages named that are not installed yet.
# install_missing [--no-install-recommends] PACKAGE...: with the option, as container images
# install, a package that another only recommends (make for cmake) comes only when it is named.
install_missing() {
    local options=() missing=() package
    if [[ ${1:-} == --no-install-recommends ]]; then
        options+=("$1")
        shift
    fi
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    if ((${#missing[@]})); then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${options[@]}" "${missing[@]}"
    fi
}
