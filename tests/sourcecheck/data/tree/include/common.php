<?php

define('FORUM_VERSION', '1.4.9');
