// A media remote: every control sends one short text to the access point
// ("play", "volume 42", ...), and the host variable MODE is shown as it changes.
var AP = "$0";

function tell(text) {
    var error = quib_host_api.send(text, AP, quib_root);
    if (error)
        quib_host_api.log_error(quib_root, "Could not send \"" + text + "\" to the access point: " +
            (error.indexOf(": connection not found") >= 0
                 ? "it is no longer connected. Is quib-serve still running?"
                 : error));
}

previous.clicked.connect(function () { tell("previous"); });
play.clicked.connect(function () { tell("play"); });
stop.clicked.connect(function () { tell("stop"); });
next.clicked.connect(function () { tell("next"); });

volume.valueChanged.connect(function (value) {
    volume_label.text = "Volume " + value;
});
// The value goes out when the finger lets go, not at every step of a drag.
volume.sliderReleased.connect(function () { tell("volume " + volume.value); });
mute.toggled.connect(function (on) { tell(on ? "mute on" : "mute off"); });

function show_mode(value) {
    mode.text = "Mode: " + (value === "" ? "-" : value);
}
quib_host_api.var_changed2.connect(function (name, value) {
    if (name === "MODE")
        show_mode(value);
});
show_mode(quib_host_api.get_var("MODE"));

quib_host_api.show_region(quib_root.rect, false);
