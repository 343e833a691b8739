// Publishes the widget factory "Quib Knob": every knob placed on a widget
// panel is an instance of knob.ui (160 x 120, a panel's first size for a
// widget) whose dial sends "NAME VALUE" to the access point when the finger
// lets go.
var made = 0;

var factory = {
    create: function () {
        made += 1;
        var name = "knob" + made;
        var knob = quib_host_api.add_quib("knob.ui", name);
        if (!knob)
            return null;
        knob.dial.valueChanged.connect(function (value) { knob.value.text = String(value); });
        knob.dial.sliderReleased.connect(function () {
            quib_host_api.send(name + " " + knob.dial.value, "$0", knob);
        });
        made_count.text = "Knobs made: " + made;
        return knob;
    }
};

quib_host_api.add_widget_factory("quib.knob", "Quib Knob", factory, "create");
quib_host_api.show_region(quib_root.rect, false);
