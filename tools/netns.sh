# Sourced by tools/run, tools/test and tools/fuzz (POSIX sh).
#
# exec_in_private_netns CMD [ARG...]: replaces this shell by CMD inside a fresh
# network namespace that has only loopback, brought up first: as root with
# unshare --net, otherwise in an unprivileged user namespace (unshare --user
# --map-root-user --net). Returns 1, running nothing, when the machine allows
# neither; the caller says what it does then.
exec_in_private_netns() {
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net -- sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
  elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net -- sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
  fi
  return 1
}
